/*
 * Resolves objects from bindings and runs them through their whole life in a container. Installers
 * add bindings, the first lookup after a change indexes them by contract type, and FindOne or
 * CollectAll pass matches to Produce, which runs the binding's source. A parent and its children
 * share one request stack, which tells who is asking and lets errors name the chain or cycle
 * across containers. Build must come once, after installing; it creates the non-lazy bindings,
 * collects the role lists and then initializes. Dispose ends use at once, but the objects
 * themselves go only when no BusyScope is open.
 */
#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/log.h>

#include <cxxabi.h>

#include <cstdlib>

namespace engine::di {

// A failed demangling falls back to the raw typeid name, so callers get some text in either case.
// The result is copied into a string before the demangler's buffer is freed.
std::string Demangle(const std::type_info& info) {
    int status = 0;
    char* readable = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) {
        return info.name();
    }
    std::string name(readable);
    std::free(readable);  // NOLINT: allocated by the demangler with malloc
    return name;
}

namespace {

// Error text for a request: the type name alone for an empty id, otherwise for example: Camera
// with id "main".
std::string Describe(const TypeInfo* type, std::string_view id) {
    std::string text = type->Name();
    if (!id.empty()) {
        text += " with id \"";
        text += id;
        text += "\"";
    }
    return text;
}

std::string WithChain(std::string text, const std::string& chain) {
    if (!chain.empty()) {
        text += " (required by " + chain + ")";
    }
    return text;
}

}  // namespace

// The frame makes type the requester for lookups made during the scope, which is what injectedInto
// is compared with. Its binding is null because no binding is being produced, so the cycle search
// in Produce never starts at it. Scopes must end in reverse order of creation, since the
// destructor pops whatever is on top.
Container::InjectScope::InjectScope(Container& container, const TypeInfo* type)
    : stack_(container.stack_.get()) {
    stack_->push_back(detail::Frame{type, nullptr});
}

Container::InjectScope::~InjectScope() {
    stack_->pop_back();
}

Container::Container(std::string name)
    : name_(std::move(name)), stack_(std::make_shared<std::vector<detail::Frame>>()) {}

// parent_ is still set only if the parent has not disposed this child; then the parent's list
// holds a raw pointer that must go before the memory does.
Container::~Container() {
    Dispose();
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
    }
}

// The caller owns the child; this container keeps only a raw pointer, in creation order, which
// Dispose walks backwards. Sharing stack_ lets a request that climbs from child to parent keep its
// requester and its full chain.
std::unique_ptr<Container> Container::CreateChild(std::string name) {
    EnsureUsable(nullptr);
    auto child = std::make_unique<Container>(std::move(name));
    child->parent_ = this;
    child->stack_ = stack_;
    child->sceneManager_ = sceneManager_;
    children_.push_back(child.get());
    return child;
}

// Only the Installing state accepts bindings. Building is reported as "built" too, so sources and
// initializers cannot add any.
void Container::EnsureBindable(const TypeInfo* type) const {
    if (state_ != State::Installing) {
        throw BindingError("cannot bind " + type->Name() + ": container \"" + name_ + "\" is already " +
                           (state_ == State::Disposed ? "disposed" : "built"));
    }
}

// Pass null when no type is being resolved; the message then leaves out the type. Installing and
// Building count as usable.
void Container::EnsureUsable(const TypeInfo* type) const {
    if (state_ == State::Disposed) {
        throw ResolveError("container \"" + name_ + "\" is disposed" +
                           (type != nullptr ? ": cannot resolve " + type->Name() : std::string()));
    }
}

// Each binding has its own allocation, so the returned reference and the pointers in index_ stay
// valid while bindings_ grows. The dirty flag makes the next lookup rebuild the index.
detail::Binding& Container::NewBinding() {
    bindings_.push_back(std::make_unique<detail::Binding>());
    bindings_.back()->module = installingModule_;
    dirty_ = true;
    return *bindings_.back();
}

// Until EndModule, new bindings are stamped with this name and the installer's direct requests are
// checked through mayUse. A second call replaces the first; modules do not nest.
void Container::BeginModule(std::string name, std::function<bool(std::string_view)> mayUse) {
    installingModule_ = std::move(name);
    moduleMayUse_ = std::move(mayUse);
}

// A null moduleMayUse_ switches off the check in FindOne, and an empty name marks later bindings
// as belonging to no module.
void Container::EndModule() {
    installingModule_.clear();
    moduleMayUse_ = nullptr;
}

// Bindings of no module, of the module being installed, or of one it may use pass. Call it only
// between BeginModule and EndModule, as moduleMayUse_ is called without a null test.
void Container::CheckModuleUse(const detail::Binding& binding, const TypeInfo* type) const {
    if (binding.module.empty() || binding.module == installingModule_ || moduleMayUse_(binding.module)) {
        return;
    }
    throw BindingError("module \"" + installingModule_ + "\" uses " + type->Name() + " from module \"" +
                       binding.module + "\" but does not declare that it comes after \"" + binding.module +
                       "\"");
}

void Container::Install(Installer& installer) {
    EnsureUsable(nullptr);
    installer.InstallBindings(*this);
}

// One entry per contract of a binding, in binding order, so CollectAll returns objects in the
// order they were bound. The cast kept with each entry turns the concrete pointer into one of the
// contract type.
void Container::Reindex() {
    index_.clear();
    for (const auto& binding : bindings_) {
        for (const auto& contract : binding->contracts) {
            index_[contract.type].push_back(Lookup{binding.get(), contract.cast});
        }
    }
    dirty_ = false;
}

// Reads the stack from the newest frame down: with A asking for B on the stack, the text is "B <-
// A".
std::string Container::RequestChain() const {
    std::string chain;
    for (auto it = stack_->rbegin(); it != stack_->rend(); ++it) {
        if (!chain.empty()) {
            chain += " <- ";
        }
        chain += it->type->Name();
    }
    return chain;
}

// Searches this container, then its parents, and stops at the first one with a match, so a child's
// binding hides its parent's. With required false a missing binding gives null, but an ambiguous
// one still throws.
void* Container::FindOne(const TypeInfo* type, std::string_view id, bool required,
                         std::shared_ptr<void>* owner) {
    // With an empty stack there is no requester, so bindings limited by injectedInto cannot match.
    const TypeInfo* requester = stack_->empty() ? nullptr : stack_->back().type;
    // Only the installer's own requests are checked: what a binding needs to build itself is its module's
    // business.
    const bool checkModule = moduleMayUse_ != nullptr && stack_->empty();
    for (Container* c = this; c != nullptr; c = c->parent_) {
        c->EnsureUsable(type);
        if (c->dirty_) {
            c->Reindex();
        }
        auto it = c->index_.find(type);
        if (it == c->index_.end()) {
            continue;
        }
        const Lookup* found = nullptr;
        int count = 0;
        for (const Lookup& lookup : it->second) {
            const detail::Binding& b = *lookup.binding;
            if (b.id != id || (b.injectedInto != nullptr && b.injectedInto != requester)) {
                continue;
            }
            // A binding made for this requester wins over a general one.
            if (found != nullptr && found->binding->injectedInto == nullptr && b.injectedInto != nullptr) {
                // Restarting the count drops the general matches seen so far: two general bindings
                // and then one for this requester end at count 1, while two for this requester end
                // at 2 and throw.
                found = &lookup;
                count = 1;
                continue;
            }
            if (found != nullptr && found->binding->injectedInto != nullptr && b.injectedInto == nullptr) {
                continue;
            }
            found = found == nullptr ? &lookup : found;
            ++count;
        }
        if (count > 1) {
            throw ResolveError(WithChain("ambiguous: " + std::to_string(count) + " bindings of " +
                                             Describe(type, id) + " in container \"" + c->name_ + "\"",
                                         RequestChain()));
        }
        if (found != nullptr) {
            if (checkModule) {
                CheckModuleUse(*found->binding, type);
            }
            // Produced by c, the container that holds the binding, so c owns the object and its
            // dependencies are looked up from c upwards, never in the child that asked.
            return found->cast(c->Produce(*found->binding, owner));
        }
    }
    if (required) {
        throw ResolveError(WithChain("not bound: " + Describe(type, id), RequestChain()));
    }
    return nullptr;
}

// Gathers matches from the outermost parent inwards. With anyId set, both the id and the
// injectedInto limit are ignored. If concretes is given, it grows in step with out, so equal
// indexes describe the same object.
void Container::CollectAll(const TypeInfo* type, std::string_view id, bool anyId, bool withParents,
                           std::vector<void*>& out, std::vector<const TypeInfo*>* concretes) {
    if (withParents && parent_ != nullptr) {
        parent_->CollectAll(type, id, anyId, true, out, concretes);
    }
    EnsureUsable(type);
    if (dirty_) {
        Reindex();
    }
    auto it = index_.find(type);
    if (it == index_.end()) {
        return;
    }
    const TypeInfo* requester = stack_->empty() ? nullptr : stack_->back().type;
    // Copy: producing an object may run code that binds nothing but may reindex on a later call.
    std::vector<Lookup> lookups = it->second;
    for (const Lookup& lookup : lookups) {
        const detail::Binding& b = *lookup.binding;
        if (!anyId && (b.id != id || (b.injectedInto != nullptr && b.injectedInto != requester))) {
            continue;
        }
        out.push_back(lookup.cast(Produce(*lookup.binding, nullptr)));
        if (concretes != nullptr) {
            concretes->push_back(b.concrete);
        }
    }
}

// Returns the stored object of a Single binding, or runs the source; for other lifetimes the
// source runs on each call. The returned pointer is of the concrete type and still needs the
// lookup's cast.
void* Container::Produce(detail::Binding& binding, std::shared_ptr<void>* owner) {
    if (binding.lifetime == Lifetime::Single && binding.single.object != nullptr) {
        if (owner != nullptr) {
            *owner = binding.single.owner;
        }
        return binding.single.object;
    }
    // The flag is still set when the source, directly or through other bindings, asks for its own
    // binding again. Frames before that binding are left out: stack App, A, B with A requested
    // again reads "A -> B -> A".
    if (binding.creating) {
        std::string cycle;
        bool inCycle = false;
        for (const auto& frame : *stack_) {
            inCycle = inCycle || frame.binding == &binding;
            if (inCycle) {
                cycle += frame.type->Name() + " -> ";
            }
        }
        throw ResolveError("dependency cycle: " + cycle + binding.concrete->Name());
    }
    if (!binding.source) {
        throw ResolveError(WithChain("no source for " + binding.concrete->Name(), RequestChain()));
    }
    // Undoes both marks on a normal return and on a throw alike; otherwise one failed source would
    // make later requests for this binding look like a cycle.
    struct Guard {
        detail::Binding& binding;
        std::vector<detail::Frame>& stack;
        ~Guard() {
            binding.creating = false;
            stack.pop_back();
        }
    };
    binding.creating = true;
    stack_->push_back(detail::Frame{binding.concrete, &binding});
    Guard guard{binding, *stack_};
    detail::Produced produced = binding.source(*this);
    if (produced.object == nullptr) {
        std::string chain;  // who asked for the binding, without the binding itself
        for (auto it = stack_->rbegin() + 1; it != stack_->rend(); ++it) {
            chain += (chain.empty() ? "" : " <- ") + it->type->Name();
        }
        throw ResolveError(WithChain(
            binding.concrete->Name() + ": source \"" + binding.sourceName + "\" gave nothing", chain));
    }
    if (produced.owner) {
        // Stored after the source has returned, so dependencies made here during that call already
        // stand earlier in owned_, and releasing from the back frees the user before what it uses.
        owned_.push_back(produced.owner);
    }
    if (owner != nullptr) {
        *owner = produced.owner;
    }
    void* object = produced.object;
    if (binding.lifetime == Lifetime::Single) {
        binding.single = std::move(produced);
    }
    return object;
}

// A throw after Validate leaves the state at Building, which refuses both new bindings and a
// second Build.
void Container::Build() {
    EnsureUsable(nullptr);
    if (state_ != State::Installing) {
        throw BindingError("container \"" + name_ + "\" is already built");
    }
    Validate();
    // Keeps the created objects alive until Build returns, even if an initializer disposes this
    // container.
    BusyScope busy(*this);
    state_ = State::Building;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        if (bindings_[i]->nonLazy) {
            Produce(*bindings_[i], nullptr);
        }
    }
    std::vector<IInitializable*> initializables = OwnRole<IInitializable>();
    // The role lists are ready before any Initialize, so an initializer that tears the container down
    // (it loads another scene) still gets the disposers called.
    tickables_ = OwnRole<ITickable>();
    lateTickables_ = OwnRole<ILateTickable>();
    fixedTickables_ = OwnRole<IFixedTickable>();
    disposables_ = OwnRole<IDisposable>(&disposableTypes_);
    state_ = State::Built;
    for (IInitializable* initializable : initializables) {
        // Checked before each call, because the previous Initialize may have disposed the
        // container; the remaining ones are then skipped.
        if (state_ == State::Disposed) {
            return;
        }
        initializable->Initialize();
    }
}

// Throws at the first incomplete binding and creates nothing, so it can run ahead of Build. A
// binding without a concrete type is tested first and described by its declared types, as the
// later messages need the concrete one.
void Container::Validate() const {
    for (const auto& binding : bindings_) {
        if (binding->needsConcrete) {
            std::string list;
            for (const TypeInfo* type : binding->declared) {
                list += (list.empty() ? "" : ", ") + type->Name();
            }
            throw BindingError("binding of " + list + " in container \"" + name_ +
                               "\" names no concrete type: add To<Concrete>()");
        }
        if (!binding->source) {
            throw BindingError(
                "binding of " + binding->concrete->Name() + " in container \"" + name_ +
                "\" has no source: bind it To<a concrete class>() or give an instance or method");
        }
        if (binding->contracts.empty()) {
            throw BindingError("binding of " + binding->concrete->Name() + " in container \"" + name_ +
                               "\" serves no type: add AndSelf() or AlsoAs<...>()");
        }
    }
}

// Calling it again does nothing.
void Container::Dispose() {
    if (state_ == State::Disposed) {
        return;
    }
    // Children depend on this container's services, so they go first (latest first).
    while (!children_.empty()) {
        Container* child = children_.back();
        // Taken off the list before its Dispose runs; clearing parent_ afterwards keeps the
        // child's destructor from reaching back here.
        children_.pop_back();
        child->Dispose();
        child->parent_ = nullptr;
    }
    // Set before the disposers run, so a disposer that tries to resolve something gets an error
    // instead of a new object.
    state_ = State::Disposed;
    tickables_.clear();
    lateTickables_.clear();
    fixedTickables_.clear();
    std::vector<IDisposable*> disposables = std::move(disposables_);
    std::vector<const TypeInfo*> types = std::move(disposableTypes_);
    disposables_.clear();
    disposableTypes_.clear();
    // Reverse order of collection: three entries run as 2, 1, 0. A std::exception from one is
    // logged and the rest still run.
    for (std::size_t i = disposables.size(); i-- > 0;) {
        try {
            disposables[i]->Dispose();
        } catch (const std::exception& error) {
            log::Error("container \"" + name_ + "\": Dispose of " + types[i]->Name() +
                       " failed: " + error.what());
        }
    }
    if (busy_ > 0) {
        // Disposed from inside an Initialize or a tick of this container (a service that loads another
        // scene): the caller is still running in one of our objects, so they go when it returns.
        releasePending_ = true;
        return;
    }
    ReleaseOwned();
}

void Container::ReleaseOwned() {
    releasePending_ = false;
    // Sources may hold shared instances; the created objects stay alive through owned_ until the loop below.
    for (auto& binding : bindings_) {
        binding->single = {};
        binding->source = nullptr;
    }
    // Newest first, and each entry leaves the list before its object is destroyed, so a destructor
    // never runs while its entry is still in owned_.
    while (!owned_.empty()) {
        std::shared_ptr<void> last = std::move(owned_.back());
        owned_.pop_back();
        last.reset();
    }
}

Container::BusyScope::BusyScope(Container& container) : container_(container) {
    ++container_.busy_;
}

// Scopes can nest, for example a tick inside an Initialize; only the outermost one carries out a
// release that Dispose postponed. The container itself must outlive the scope.
Container::BusyScope::~BusyScope() {
    if (--container_.busy_ == 0 && container_.releasePending_) {
        container_.ReleaseOwned();
    }
}

void Container::Tick() {
    if (tickables_.empty()) {
        return;
    }
    BusyScope busy(*this);
    // Dispose clears this list, so the size is read again on each pass and the loop ends after a
    // tick that disposes the container. LateTick and FixedTick rely on the same.
    for (std::size_t i = 0; i < tickables_.size(); ++i) {
        tickables_[i]->Tick();
    }
}

void Container::LateTick() {
    if (lateTickables_.empty()) {
        return;
    }
    BusyScope busy(*this);
    for (std::size_t i = 0; i < lateTickables_.size(); ++i) {
        lateTickables_[i]->LateTick();
    }
}

void Container::FixedTick() {
    if (fixedTickables_.empty()) {
        return;
    }
    BusyScope busy(*this);
    for (std::size_t i = 0; i < fixedTickables_.size(); ++i) {
        fixedTickables_[i]->FixedTick();
    }
}

}  // namespace engine::di
