#pragma once
// The dependency-injection container.
//
// A Container holds bindings (contract types -> a source that produces the object) and serves requests for
// them. There is one project-wide root and one child per scene; a child serves a request from its parent
// when it has no binding of its own. Installers add bindings; Build() then creates the non-lazy services
// and calls Initialize on the initializable role; Dispose() (also run by the destructor) calls Dispose on the
// disposable role in reverse binding order and destroys what the container created in reverse creation
// order.
//
//   c.Bind<SceneLoader>().AsSingle();
//   c.Bind<IInitializable, IDisposable>().To<AppController>().AndSelf().AsSingle().NonLazy();
//   c.Bind<ISoundService>().To<SoundService>().AsSingle();
//   c.Bind<Transform>().WithId("object_pool_go").FromInstance(holder);
//
// Constructor dependencies are declared next to the constructor:
//
//   class AppController : public IInitializable, public IDisposable {
//   public:
//       using Inject = engine::di::Ctor<MonoEventsBroadcaster&, DataContainer&, GameAnalytics&>;
//       AppController(MonoEventsBroadcaster& events, DataContainer& data, GameAnalytics& analytics);
//   };
//
// Dependency forms (in Ctor<...>, as method parameters and, for fields, as the field type):
//   T& / const T&            required; resolve error when unbound
//   T*                       optional in constructors and methods (nullptr when unbound); a field of type T*
//   is
//                            required unless listed as Optional(&C::field)
//   std::shared_ptr<T>       required; shares ownership with the container
//   std::vector<T*>          every binding of T, parent container first, in binding order
//   Container&               the container that builds the object
//   Id<"name", Form>         Form under an identifier (constructors only; fields use
//   Named<"name">(&C::field))
//
// Method injection: using InjectMethods = engine::di::Methods<&Self::Construct>; each listed member function
// is called in order with its parameters resolved. Field injection: using InjectFields =
// engine::di::Fields<&Self::data_, engine::di::Optional(&Self::extra_),
// engine::di::Named<"id">(&Self::holder_)>. Fields are set first, then methods run. Both declarations go
// after the members they name.
//
// Ownership: a container owns the objects its bindings created (new instances, method results handed over as
// owning pointers, instances given as shared pointers) and releases them at Dispose in reverse creation
// order. Instances given by reference are never destroyed by it. A child must not outlive its parent; a
// parent that is disposed first disposes its live children. Main thread only.

#include <engine/di/roles.h>
#include <engine/di/type_info.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Scene;
class SceneManager;
}  // namespace engine

namespace engine::di {

class Container;
class Installer;
template <class F>
class FactoryBinder;
template <class P>
class PoolBinder;

// A broken wiring contract: unbound or ambiguous request, dependency cycle, bad binding. The message names
// the type and the chain of types that asked for it.
class DiError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};
class ResolveError : public DiError {
  public:
    using DiError::DiError;
};
class BindingError : public DiError {
  public:
    using DiError::DiError;
};

// A string usable as a template argument (identifiers in Id<> and Named<>).
template <std::size_t N>
struct FixedString {
    char value[N]{};
    constexpr FixedString(const char (&text)[N]) {  // NOLINT: implicit by design
        for (std::size_t i = 0; i < N; ++i) {
            value[i] = text[i];
        }
    }
    constexpr std::string_view View() const { return std::string_view(value, N - 1); }
};

template <class... Deps>
struct Ctor {};
template <FixedString Name, class Dep>
struct Id {};
template <auto... Members>
struct Methods {};
template <auto... Entries>
struct Fields {};

template <class M>
struct OptionalField {
    M member;
};
template <FixedString Name, class M>
struct NamedField {
    M member;
};
template <class M>
constexpr OptionalField<M> Optional(M member) {
    return OptionalField<M>{member};
}
template <FixedString Name, class M>
constexpr NamedField<Name, M> Named(M member) {
    return NamedField<Name, M>{member};
}

enum class Lifetime : std::uint8_t { Transient, Single };

namespace detail {

// What a source produced: `object` points at the binding's concrete type; `owner`, when set, keeps it alive
// and is held by the container until it is disposed.
struct Produced {
    void* object = nullptr;
    std::shared_ptr<void> owner;
};

using CastFn = void* (*)(void*);
template <class From, class To>
void* Cast(void* object) {
    return static_cast<To*>(static_cast<From*>(object));
}

struct Contract {
    const TypeInfo* type;
    CastFn cast;
};

struct Binding {
    std::vector<Contract> contracts;
    std::vector<const TypeInfo*> declared;  // contracts of Bind<...>() awaiting To<Concrete>()
    const TypeInfo* concrete = nullptr;
    std::string id;
    const TypeInfo* injectedInto = nullptr;
    Lifetime lifetime = Lifetime::Transient;
    bool nonLazy = false;
    bool needsConcrete = false;
    const char* sourceName = "none";
    std::string module;  // the module whose installer made it; empty outside module installs
    std::function<Produced(Container&)> source;
    Produced single;
    bool creating = false;
};

struct Frame {
    const TypeInfo* type;
    const Binding* binding;  // null when injecting or instantiating outside a binding
};

template <class T>
concept HasCtor = requires {
    typename T::Inject;
};
template <class T>
concept HasMethods = requires {
    typename T::InjectMethods;
};
template <class T>
concept HasFields = requires {
    typename T::InjectFields;
};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsPtrVector : std::false_type {};
template <class T>
struct IsPtrVector<std::vector<T*>> : std::true_type {};

// Method parameters taken as const references to a shared pointer or vector resolve like the value form.
template <class P>
using NormalizeParam =
    std::conditional_t<std::is_lvalue_reference_v<P> && std::is_const_v<std::remove_reference_t<P>> &&
                           (IsSharedPtr<std::remove_cvref_t<P>>::value ||
                            IsPtrVector<std::remove_cvref_t<P>>::value),
                       std::remove_cvref_t<P>, P>;

template <class D>
struct Dep {
    static_assert(
        sizeof(D) == 0,
        "not a dependency form: use T&, T*, std::shared_ptr<T>, std::vector<T*>, Container& or Id<>");
};

}  // namespace detail

// A fluent view on one binding. Calls may come in any order after Bind()/To(); the binding lives in the
// container, so the binder may be dropped at the end of the statement.
template <class T>
class Binder {
  public:
    Binder(Container& container, detail::Binding& binding) : container_(&container), binding_(&binding) {}

    // Also serve requests for the concrete type itself.
    Binder& AndSelf() {
        AddContract<T>();
        return *this;
    }
    // Also serve requests for these roles or interfaces (each a public base of T).
    template <class... Roles>
    Binder& AlsoAs() {
        (AddContract<Roles>(), ...);
        return *this;
    }
    Binder& WithId(std::string id);
    Binder& AsSingle() {
        binding_->lifetime = Lifetime::Single;
        return *this;
    }
    Binder& AsTransient() {
        binding_->lifetime = Lifetime::Transient;
        return *this;
    }
    // Create right after the container is built instead of on first request.
    Binder& NonLazy() {
        binding_->nonLazy = true;
        return *this;
    }
    Binder& Lazy() {
        binding_->nonLazy = false;
        return *this;
    }
    // Serve this binding only to objects of type U (other requesters do not see it).
    template <class U>
    Binder& WhenInjectedInto();

    // Sources. The default, when T can be built, is FromNew.
    Binder& FromNew();
    // An object the caller keeps alive; never destroyed by the container. Implies AsSingle.
    Binder& FromInstance(T& instance);
    // An object whose ownership the container shares. Implies AsSingle.
    Binder& FromInstance(std::shared_ptr<T> instance);
    // method(Container&) returns std::shared_ptr<U> or std::unique_ptr<U> (owned by the container from
    // then on), or U* / U& (not owned); U is T or derives from it. A null result is a resolve error.
    template <class F>
    Binder& FromMethod(F method);
    // A source object (the scene sources of <engine/di/scene_context.h>): source.Make<T>() gives the
    // function that produces the object.
    template <class S>
    Binder& From(const S& source) {
        return FromSource(S::kName, source.template Make<T>());
    }
    // The low-level hook the other sources use: `name` is shown in errors.
    Binder& FromSource(const char* name, std::function<detail::Produced(Container&)> source);

    Container& GetContainer() const { return *container_; }
    detail::Binding& GetBinding() const { return *binding_; }

  protected:
    template <class Role>
    void AddContract();

    Container* container_;
    detail::Binding* binding_;
};

template <class C, class... Cs>
class ContractBinder : public Binder<C> {
  public:
    ContractBinder(Container& container, detail::Binding& binding) : Binder<C>(container, binding) {}

    // Let the contracts be served by the concrete type T (which derives from each of them).
    template <class T>
    Binder<T> To();
};

class Container {
  public:
    explicit Container(std::string name = "project");
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // A child container that falls back to this one. The child must be destroyed before this container.
    std::unique_ptr<Container> CreateChild(std::string name);

    const std::string& Name() const { return name_; }
    Container* Parent() const { return parent_; }

    // Where the scene sources look and create (set by the scene glue; children inherit the manager).
    // A container without a scene works on the manager's active scene.
    void SetSceneContext(engine::SceneManager* manager, engine::Scene* scene) {
        sceneManager_ = manager;
        scene_ = scene;
    }
    engine::SceneManager* GetSceneManager() const { return sceneManager_; }
    engine::Scene* GetScene() const { return scene_; }

    // Bind<C, Cs...>(): one binding serving every listed contract. With one listed class (or when the first
    // derives from the rest) it is also the concrete type; otherwise follow with To<Concrete>().
    template <class C, class... Cs>
    ContractBinder<C, Cs...> Bind();
    // Shorthand for Bind<T>().FromInstance(instance).
    template <class T>
    Binder<T> BindInstance(T& instance) {
        Binder<T> binder = Bind<T>();
        binder.FromInstance(instance);
        return binder;
    }

    // A factory (a class deriving from Factory<T, Args...>) or a memory pool (deriving from
    // MemoryPool<T, Args...>); both in <engine/di/factory.h>.
    template <class F>
    FactoryBinder<F> BindFactory();
    template <class P>
    PoolBinder<P> BindMemoryPool();

    void Install(Installer& installer);
    template <class I, class... Args>
    void Install(Args&&... args);

    // Module bookkeeping for the composition root: bindings made until EndModule carry the module's name,
    // and a direct Resolve from the module's installer of a binding another module made throws
    // BindingError unless `mayUse(thatModule)` says the module declared it comes after that one.
    void BeginModule(std::string name, std::function<bool(std::string_view)> mayUse);
    void EndModule();

    // Validates the bindings, creates the non-lazy ones in binding order, then calls Initialize once on each
    // initializable service of this container in binding order. Throws DiError naming what is wrong.
    void Build();
    // The checks Build starts with: every binding has a concrete type, a source and a served type.
    void Validate() const;
    // Runs once: disposes live children, calls Dispose on the disposable services in reverse binding order
    // (an exception there is logged and the rest still run), then destroys the created objects in reverse
    // creation order.
    void Dispose();
    bool IsBuilt() const { return state_ == State::Built; }
    bool IsDisposed() const { return state_ == State::Disposed; }

    template <class T>
    T& Resolve(std::string_view id = {}) {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, Container>) {
            return *this;
        } else {
            return *static_cast<T*>(FindOne(TypeOf<std::remove_cv_t<T>>(), id, true, nullptr));
        }
    }
    template <class T>
    T* TryResolve(std::string_view id = {}) {
        return static_cast<T*>(FindOne(TypeOf<std::remove_cv_t<T>>(), id, false, nullptr));
    }
    template <class T>
    std::shared_ptr<T> ResolveShared(std::string_view id = {}) {
        std::shared_ptr<void> owner;
        T* object = static_cast<T*>(FindOne(TypeOf<std::remove_cv_t<T>>(), id, true, &owner));
        return std::shared_ptr<T>(std::move(owner), object);
    }
    // Every binding of T in this container and its parents, parents first, each in binding order.
    template <class T>
    std::vector<T*> ResolveAll(std::string_view id = {}) {
        std::vector<void*> found;
        CollectAll(TypeOf<std::remove_cv_t<T>>(), id, false, true, found);
        std::vector<T*> out;
        out.reserve(found.size());
        for (void* object : found) {
            out.push_back(static_cast<T*>(object));
        }
        return out;
    }

    // Builds a T (constructor, field and method injection) without binding it; the caller owns it. Runtime
    // arguments are passed to the constructor before the declared dependencies.
    template <class T, class... Args>
    std::unique_ptr<T> Instantiate(Args&&... args);
    // Field and method injection into an existing object.
    template <class T>
    void Inject(T& object);

    // The tick roles of this container (not of its parent), in binding order. Safe if a tick disposes it.
    void Tick();
    void LateTick();
    void FixedTick();

    // Innermost first: "Bar <- Baz" while Bar (asked for by Baz) is being built; empty outside any build.
    std::string RequestChain() const;

    // Internal entry points used by the templates above and by the scene sources.
    void* FindOne(const TypeInfo* type, std::string_view id, bool required, std::shared_ptr<void>* owner);
    // concretes, when given, receives the concrete type of each object found.
    void CollectAll(const TypeInfo* type, std::string_view id, bool anyId, bool withParents,
                    std::vector<void*>& out, std::vector<const TypeInfo*>* concretes = nullptr);
    detail::Binding& NewBinding();
    void MarkDirty() { dirty_ = true; }
    void EnsureBindable(const TypeInfo* type) const;

    class InjectScope {
      public:
        InjectScope(Container& container, const TypeInfo* type);
        ~InjectScope();
        InjectScope(const InjectScope&) = delete;
        InjectScope& operator=(const InjectScope&) = delete;

      private:
        std::vector<detail::Frame>* stack_;
    };

  private:
    enum class State : std::uint8_t { Installing, Building, Built, Disposed };
    struct Lookup {
        detail::Binding* binding;
        detail::CastFn cast;
    };

    // While Build or a tick runs, Dispose defers destroying the objects until it ends.
    class BusyScope {
      public:
        explicit BusyScope(Container& container);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        Container& container_;
    };

    void* Produce(detail::Binding& binding, std::shared_ptr<void>* owner);
    void ReleaseOwned();
    void Reindex();
    void EnsureUsable(const TypeInfo* type) const;
    template <class Role>
    std::vector<Role*> OwnRole(std::vector<const TypeInfo*>* concretes = nullptr);

    void CheckModuleUse(const detail::Binding& binding, const TypeInfo* type) const;

    std::string name_;
    std::string installingModule_;
    std::function<bool(std::string_view)> moduleMayUse_;
    Container* parent_ = nullptr;
    engine::SceneManager* sceneManager_ = nullptr;
    engine::Scene* scene_ = nullptr;
    std::vector<Container*> children_;
    std::shared_ptr<std::vector<detail::Frame>> stack_;
    std::vector<std::unique_ptr<detail::Binding>> bindings_;
    std::unordered_map<const TypeInfo*, std::vector<Lookup>> index_;
    bool dirty_ = false;
    State state_ = State::Installing;
    int busy_ = 0;
    bool releasePending_ = false;
    std::vector<std::shared_ptr<void>> owned_;
    std::vector<ITickable*> tickables_;
    std::vector<ILateTickable*> lateTickables_;
    std::vector<IFixedTickable*> fixedTickables_;
    std::vector<IDisposable*> disposables_;
    std::vector<const TypeInfo*> disposableTypes_;
};

// ---------------------------------------------------------------------------------------------------------
// Dependency forms

namespace detail {

template <class T>
struct Dep<T&> {
    using Param = T&;
    static T& Get(Container& c, std::string_view id) { return c.Resolve<std::remove_cv_t<T>>(id); }
};
template <class T>
struct Dep<T*> {
    using Param = T*;
    static T* Get(Container& c, std::string_view id) { return c.TryResolve<std::remove_cv_t<T>>(id); }
};
template <class T>
struct Dep<std::shared_ptr<T>> {
    using Param = std::shared_ptr<T>;
    static std::shared_ptr<T> Get(Container& c, std::string_view id) {
        return c.ResolveShared<std::remove_cv_t<T>>(id);
    }
};
template <class T>
struct Dep<std::vector<T*>> {
    using Param = std::vector<T*>;
    static std::vector<T*> Get(Container& c, std::string_view id) { return c.ResolveAll<T>(id); }
};
template <FixedString Name, class D>
struct Dep<Id<Name, D>> {
    using Param = typename Dep<D>::Param;
    static Param Get(Container& c, std::string_view) { return Dep<D>::Get(c, Name.View()); }
};

template <class T, class... Deps>
constexpr bool CtorMatches(Ctor<Deps...>*) {
    return std::is_constructible_v<T, typename Dep<Deps>::Param...>;
}

template <class T>
constexpr bool Creatable() {
    if constexpr (!std::is_class_v<T> || std::is_abstract_v<T>) {
        return false;
    } else if constexpr (HasCtor<T>) {
        return CtorMatches<T>(static_cast<typename T::Inject*>(nullptr));
    } else {
        return std::is_default_constructible_v<T>;
    }
}

template <class T, class... Deps, class... Args>
std::unique_ptr<T> ConstructWith(Container& c, Ctor<Deps...>*, Args&&... args) {
    static_assert(std::is_constructible_v<T, Args&&..., typename Dep<Deps>::Param...>,
                  "the constructor does not take (runtime arguments..., the types listed in Inject)");
    // Braced initialisation resolves the dependencies left to right, in declaration order.
    std::tuple<typename Dep<Deps>::Param...> deps{Dep<Deps>::Get(c, {})...};
    return std::apply(
        [&](auto&&... d) {
            return std::unique_ptr<T>(new T(std::forward<Args>(args)..., std::forward<decltype(d)>(d)...));
        },
        std::move(deps));
}

template <class T, class... Args>
std::unique_ptr<T> Construct(Container& c, Args&&... args) {
    if constexpr (HasCtor<T>) {
        return ConstructWith<T>(c, static_cast<typename T::Inject*>(nullptr), std::forward<Args>(args)...);
    } else {
        static_assert(std::is_constructible_v<T, Args&&...>,
                      "no Inject declaration and no constructor taking the runtime arguments");
        return std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    }
}

template <class T, class R, class C, class... Ps>
void CallWith(Container& c, T& object, R (C::*method)(Ps...)) {
    std::tuple<typename Dep<NormalizeParam<Ps>>::Param...> deps{Dep<NormalizeParam<Ps>>::Get(c, {})...};
    std::apply([&](auto&&... d) { (object.*method)(std::forward<decltype(d)>(d)...); }, std::move(deps));
}
template <class T, class R, class C, class... Ps>
void CallWith(Container& c, T& object, R (C::*method)(Ps...) noexcept) {
    std::tuple<typename Dep<NormalizeParam<Ps>>::Param...> deps{Dep<NormalizeParam<Ps>>::Get(c, {})...};
    std::apply([&](auto&&... d) { (object.*method)(std::forward<decltype(d)>(d)...); }, std::move(deps));
}

template <class T, auto... Ms>
void RunMethods(Container& c, T& object, Methods<Ms...>*) {
    (CallWith(c, object, Ms), ...);
}

template <class M>
struct FieldDep {
    static_assert(sizeof(M) == 0, "an injected field is T*, std::shared_ptr<T> or std::vector<T*>");
};
template <class U>
struct FieldDep<U*> {
    static U* Get(Container& c, std::string_view id, bool required) {
        return required ? &c.Resolve<std::remove_cv_t<U>>(id) : c.TryResolve<std::remove_cv_t<U>>(id);
    }
};
template <class U>
struct FieldDep<std::shared_ptr<U>> {
    static std::shared_ptr<U> Get(Container& c, std::string_view id, bool required) {
        if (!required && c.TryResolve<std::remove_cv_t<U>>(id) == nullptr) {
            return nullptr;
        }
        return c.ResolveShared<std::remove_cv_t<U>>(id);
    }
};
template <class U>
struct FieldDep<std::vector<U*>> {
    static std::vector<U*> Get(Container& c, std::string_view id, bool) { return c.ResolveAll<U>(id); }
};

template <class T, class C, class M>
void SetField(Container& c, T& object, M C::*member) {
    object.*member = FieldDep<M>::Get(c, {}, true);
}
template <class T, class C, class M>
void SetField(Container& c, T& object, OptionalField<M C::*> entry) {
    object.*(entry.member) = FieldDep<M>::Get(c, {}, false);
}
template <class T, FixedString Name, class C, class M>
void SetField(Container& c, T& object, NamedField<Name, M C::*> entry) {
    object.*(entry.member) = FieldDep<M>::Get(c, Name.View(), true);
}

template <class T, auto... Es>
void SetFields(Container& c, T& object, Fields<Es...>*) {
    (SetField(c, object, Es), ...);
}

template <class T>
void InjectMembers(Container& c, T& object) {
    if constexpr (HasFields<T>) {
        SetFields(c, object, static_cast<typename T::InjectFields*>(nullptr));
    }
    if constexpr (HasMethods<T>) {
        RunMethods(c, object, static_cast<typename T::InjectMethods*>(nullptr));
    }
}

// Builds and injects a T without touching the request chain (the caller has pushed its frame).
template <class T, class... Args>
std::unique_ptr<T> Make(Container& c, Args&&... args) {
    std::unique_ptr<T> object = Construct<T>(c, std::forward<Args>(args)...);
    InjectMembers(c, *object);
    return object;
}

template <class T>
Produced Own(std::unique_ptr<T> object) {
    T* raw = object.get();
    return Produced{raw, std::shared_ptr<void>(std::shared_ptr<T>(std::move(object)))};
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------
// Templates

template <class T, class... Args>
std::unique_ptr<T> Container::Instantiate(Args&&... args) {
    InjectScope scope(*this, TypeOf<T>());
    return detail::Make<T>(*this, std::forward<Args>(args)...);
}

template <class T>
void Container::Inject(T& object) {
    InjectScope scope(*this, TypeOf<T>());
    detail::InjectMembers(*this, object);
}

template <class I, class... Args>
void Container::Install(Args&&... args) {
    I installer(std::forward<Args>(args)...);
    Install(static_cast<Installer&>(installer));
}

template <class Role>
std::vector<Role*> Container::OwnRole(std::vector<const TypeInfo*>* concretes) {
    std::vector<void*> found;
    std::vector<const TypeInfo*> types;
    CollectAll(TypeOf<Role>(), {}, true, false, found, &types);
    std::vector<Role*> out;
    for (std::size_t i = 0; i < found.size(); ++i) {
        Role* role = static_cast<Role*>(found[i]);
        // One object bound twice to a role is still called once.
        if (std::find(out.begin(), out.end(), role) == out.end()) {
            out.push_back(role);
            if (concretes != nullptr) {
                concretes->push_back(types[i]);
            }
        }
    }
    return out;
}

template <class C, class... Cs>
ContractBinder<C, Cs...> Container::Bind() {
    EnsureBindable(TypeOf<C>());
    detail::Binding& binding = NewBinding();
    ContractBinder<C, Cs...> binder(*this, binding);
    if constexpr ((std::is_convertible_v<C*, Cs*> && ...)) {
        binding.concrete = TypeOf<C>();
        binder.template AlsoAs<C, Cs...>();
        if constexpr (detail::Creatable<C>()) {
            binder.FromNew();
        }
    } else {
        binding.needsConcrete = true;
        binding.declared = {TypeOf<C>(), TypeOf<Cs>()...};
    }
    return binder;
}

template <class C, class... Cs>
template <class T>
Binder<T> ContractBinder<C, Cs...>::To() {
    static_assert(std::is_convertible_v<T*, C*> && (std::is_convertible_v<T*, Cs*> && ...),
                  "To<T>(): T must derive publicly from every bound contract");
    detail::Binding& binding = *this->binding_;
    binding.contracts.clear();
    binding.declared.clear();
    binding.needsConcrete = false;
    binding.concrete = TypeOf<T>();
    binding.source = nullptr;
    binding.sourceName = "none";
    Binder<T> binder(*this->container_, binding);
    binder.template AlsoAs<C, Cs...>();
    if constexpr (detail::Creatable<T>()) {
        binder.FromNew();
    }
    return binder;
}

template <class T>
template <class Role>
void Binder<T>::AddContract() {
    static_assert(std::is_convertible_v<T*, Role*>, "a role must be a public base of the bound type");
    const TypeInfo* type = TypeOf<Role>();
    for (const auto& contract : binding_->contracts) {
        if (contract.type == type) {
            return;
        }
    }
    binding_->contracts.push_back(detail::Contract{type, &detail::Cast<T, Role>});
    container_->MarkDirty();
}

template <class T>
Binder<T>& Binder<T>::WithId(std::string id) {
    binding_->id = std::move(id);
    container_->MarkDirty();
    return *this;
}

template <class T>
template <class U>
Binder<T>& Binder<T>::WhenInjectedInto() {
    binding_->injectedInto = TypeOf<U>();
    container_->MarkDirty();
    return *this;
}

template <class T>
Binder<T>& Binder<T>::FromSource(const char* name, std::function<detail::Produced(Container&)> source) {
    binding_->sourceName = name;
    binding_->source = std::move(source);
    return *this;
}

template <class T>
Binder<T>& Binder<T>::FromNew() {
    static_assert(detail::Creatable<T>(),
                  "FromNew: the type is abstract, or its constructor does not match its Inject declaration");
    return FromSource("new", [](Container& c) { return detail::Own(detail::Make<T>(c)); });
}

template <class T>
Binder<T>& Binder<T>::FromInstance(T& instance) {
    T* object = &instance;
    AsSingle();
    return FromSource("instance", [object](Container&) { return detail::Produced{object, nullptr}; });
}

template <class T>
Binder<T>& Binder<T>::FromInstance(std::shared_ptr<T> instance) {
    AsSingle();
    return FromSource("instance", [instance = std::move(instance)](Container&) {
        return detail::Produced{instance.get(), instance};
    });
}

template <class T>
template <class F>
Binder<T>& Binder<T>::FromMethod(F method) {
    return FromSource("method", [method = std::move(method)](Container& c) mutable -> detail::Produced {
        using R = std::invoke_result_t<F&, Container&>;
        if constexpr (std::is_lvalue_reference_v<R>) {
            T* object = &method(c);
            return detail::Produced{object, nullptr};
        } else if constexpr (std::is_pointer_v<R>) {
            T* object = method(c);
            return detail::Produced{object, nullptr};
        } else {
            auto result = method(c);  // std::shared_ptr<U> or std::unique_ptr<U>
            std::shared_ptr<T> shared(std::move(result));
            T* object = shared.get();
            return detail::Produced{object, object ? std::shared_ptr<void>(std::move(shared)) : nullptr};
        }
    });
}

}  // namespace engine::di
