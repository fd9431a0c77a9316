/*
 * Resumes suspended coroutines and runs posted work once per frame. An awaitable queues its
 * coroutine handle together with a pointer to a wait record inside itself, and that two-way link
 * lets either side cut the other off when it goes first. A pump resumes next-frame waiters, then
 * due or cancelled delays, then posted work; whatever these steps queue is left for the following
 * pump. The waiter lists and the clock have no lock, only the posted list does. The scheduler also
 * keeps a linked list of the detached flows it owns and destroys them at teardown.
 */
#include <engine/log.h>
#include <engine/tasks/scheduler.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

std::atomic<MainThreadScheduler*> g_current{nullptr};

// Clocks accumulate frame deltas; a microsecond of slack keeps a 3 x (1/60 s) wait from slipping a frame.
constexpr double kDueSlackSeconds = 1e-6;

}  // namespace

namespace detail {

MainThreadScheduler& CurrentSchedulerFor(const char* what) {
    MainThreadScheduler* scheduler = MainThreadScheduler::Current();
    if (scheduler == nullptr) {
        throw std::logic_error(std::string(what) +
                               ": no current MainThreadScheduler (set one with SetCurrent)");
    }
    return *scheduler;
}

}  // namespace detail

// Matters when the coroutine frame is destroyed while still suspended: the list entry would
// otherwise point into freed memory. After a normal resume, or once the scheduler is gone, queued
// is false and nothing happens.
NextFrameAwaitable::~NextFrameAwaitable() {
    if (wait_.queued && wait_.scheduler != nullptr) {
        wait_.scheduler->Unhook(wait_);
    }
}

void NextFrameAwaitable::await_suspend(std::coroutine_handle<> handle) {
    wait_.token = token_;
    scheduler_->QueueNextFrame(handle, wait_);
}

DelayAwaitable::~DelayAwaitable() {
    if (wait_.queued && wait_.scheduler != nullptr) {
        wait_.scheduler->Unhook(wait_);
    }
}

void DelayAwaitable::await_suspend(std::coroutine_handle<> handle) {
    // Pump polls this copy of the token, so cancelling a delay does not resume it directly; the
    // coroutine wakes inside a later Pump.
    wait_.token = token_;
    scheduler_->QueueDelay(seconds_, handle, wait_);
}

NextFrameAwaitable NextFrame(CancellationToken token) {
    return detail::CurrentSchedulerFor("NextFrame").NextFrame(std::move(token));
}

DelayAwaitable Delay(double seconds, CancellationToken token) {
    return detail::CurrentSchedulerFor("Delay").Delay(seconds, std::move(token));
}

MainThreadScheduler::MainThreadScheduler() = default;

MainThreadScheduler::~MainThreadScheduler() {
    // Owned flows first: destroying them unhooks whatever they were waiting on while our lists still exist.
    while (flows_ != nullptr) {
        detail::DetachedFlowNode* node = flows_;
        // Unlinking comes first: it advances flows_ and clears the node's owner, so the promise
        // destructor run by destroy() does not release the node a second time.
        Release(*node);
        node->handle.destroy();
    }
    {
        std::vector<PostedWork> dropped;
        {
            std::lock_guard lock(postMutex_);
            // Swapped out so that the drop functions run without the mutex held; one that calls
            // Post would otherwise deadlock.
            dropped.swap(posted_);
        }
        for (PostedWork& entry : dropped) {
            if (entry.node != nullptr && entry.node->drop != nullptr) {
                entry.node->drop(*entry.node);
            }
        }
    }
    // Everyone else is let go of: never resumed, freed later by the Task that owns it.
    auto letGo = [](detail::ScheduledWait* wait) {
        if (wait != nullptr) {
            wait->queued = false;
            wait->scheduler = nullptr;
        }
    };
    for (auto& w : nextFrame_)
        letGo(w.wait);
    for (auto& w : resumingFrame_)
        letGo(w.wait);
    for (auto& w : delays_)
        letGo(w.wait);
    for (auto& w : dueDelays_)
        letGo(w.wait);
    MainThreadScheduler* self = this;
    // Clears the global only if it still points here, so destroying an old scheduler leaves a
    // newer current one in place. The local copy is needed because a failed exchange writes the
    // found value into it.
    g_current.compare_exchange_strong(self, nullptr);
}

MainThreadScheduler* MainThreadScheduler::Current() {
    return g_current.load(std::memory_order_acquire);
}

void MainThreadScheduler::SetCurrent(MainThreadScheduler* scheduler) {
    g_current.store(scheduler, std::memory_order_release);
}

void MainThreadScheduler::QueueNextFrame(std::coroutine_handle<> handle, detail::ScheduledWait& wait) {
    wait.scheduler = this;
    wait.queued = true;
    nextFrame_.push_back({handle, &wait});
}

void MainThreadScheduler::QueueDelay(double seconds, std::coroutine_handle<> handle,
                                     detail::ScheduledWait& wait) {
    wait.scheduler = this;
    wait.queued = true;
    // The due time is absolute: with now_ at 2.0, a 0.5 second delay is due at 2.5. The sequence
    // number breaks ties and tells Pump which delays were queued before it began.
    delays_.push_back({now_ + seconds, delaySequence_++, handle, &wait});
}

void MainThreadScheduler::Unhook(detail::ScheduledWait& wait) {
    // Entries are blanked rather than erased: the list may be the one a Pump is walking right now.
    auto blank = [&wait](auto& list) {
        for (auto& w : list) {
            if (w.wait == &wait) {
                w.wait = nullptr;
                w.handle = nullptr;
                return true;
            }
        }
        return false;
    };
    wait.queued = false;
    wait.scheduler = nullptr;
    // A wait sits in one list at a time, so the search stops at the first match.
    blank(nextFrame_) || blank(resumingFrame_) || blank(delays_) || blank(dueDelays_);
}

void MainThreadScheduler::ResumeWaiter(std::coroutine_handle<>& handle, detail::ScheduledWait*& wait) {
    if (wait == nullptr) {
        return;
    }
    // The handle is copied and both sides are unlinked before resuming, because the coroutine may
    // finish and destroy the wait record, or suspend again and queue itself anew.
    std::coroutine_handle<> h = handle;
    wait->queued = false;
    wait->scheduler = nullptr;
    wait = nullptr;
    handle = nullptr;
    h.resume();
}

void MainThreadScheduler::Pump() {
    // A nested call would swap and clear the lists that the outer walk is still indexing.
    if (pumping_) {
        throw std::logic_error("MainThreadScheduler::Pump called from inside a Pump");
    }
    pumping_ = true;
    ++frameCount_;
    // Delays started during this Pump get this number or higher and must wait. If it is 5,
    // sequence 4 may fire now but 5 may not, so a loop over zero-length delays takes one turn per
    // Pump instead of spinning here.
    const std::uint64_t delaysBeforePump = delaySequence_;

    // Next-frame waiters queued before this Pump; new ones land in the emptied nextFrame_.
    resumingFrame_.swap(nextFrame_);
    for (std::size_t i = 0; i < resumingFrame_.size(); ++i) {
        ResumeWaiter(resumingFrame_[i].handle, resumingFrame_[i].wait);
    }
    resumingFrame_.clear();

    // Due (or cancelled) delays queued before this Pump, earliest due first.
    const double horizon = now_ + kDueSlackSeconds;
    // Compacts delays_ in place: blanked entries vanish, due ones are copied to dueDelays_, and
    // the rest slide forward in order. No coroutine runs during this pass, so the iterators stay
    // valid.
    auto keep = delays_.begin();
    for (auto it = delays_.begin(); it != delays_.end(); ++it) {
        if (it->wait == nullptr) {
            continue;
        }
        const bool queuedBefore = it->sequence < delaysBeforePump;
        if (queuedBefore && (it->due <= horizon || it->wait->token.IsCancellationRequested())) {
            dueDelays_.push_back(*it);
        } else {
            *keep++ = *it;
        }
    }
    delays_.erase(keep, delays_.end());
    // std::sort is not stable, so equal due times fall back to the sequence number and resume in
    // queueing order. A cancelled delay keeps its original due time and sorts by that.
    std::sort(dueDelays_.begin(), dueDelays_.end(), [](const DelayWaiter& a, const DelayWaiter& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    for (std::size_t i = 0; i < dueDelays_.size(); ++i) {
        ResumeWaiter(dueDelays_[i].handle, dueDelays_[i].wait);
    }
    dueDelays_.clear();

    RunPostedWork();
    pumping_ = false;
}

void MainThreadScheduler::RunFrame(double deltaSeconds) {
    // The clock moves before the pump, so a delay due at 1.5 fires in the frame that takes now_
    // from 1.0 to 1.5.
    now_ += deltaSeconds;
    Pump();
}

void MainThreadScheduler::RunPostedWork() {
    {
        std::lock_guard lock(postMutex_);
        // The lock covers only the swap, so work may call Post itself; the new entry goes to
        // posted_ and waits for the next Pump. One entry's exception is logged and does not stop
        // those after it.
        runningPosted_.swap(posted_);
    }
    for (PostedWork& entry : runningPosted_) {
        try {
            if (entry.node != nullptr) {
                entry.node->run(*entry.node);
            } else {
                entry.work();
            }
        } catch (const std::exception& e) {
            log::Error(std::string("Posted main-thread work failed: ") + e.what());
        } catch (...) {
            log::Error("Posted main-thread work failed with a non-standard exception");
        }
    }
    runningPosted_.clear();
}

void MainThreadScheduler::Post(std::function<void()> work) {
    if (!work) {
        return;
    }
    std::lock_guard lock(postMutex_);
    posted_.push_back({std::move(work), nullptr});
}

// Only the pointer is stored, so the node must stay alive until its run or drop function is
// called. A missing run is reported here to the poster; a missing drop is accepted and skipped at
// teardown.
void MainThreadScheduler::Post(detail::PostedNode& node) {
    if (node.run == nullptr) {
        throw std::logic_error("MainThreadScheduler::Post of a node with no run function");
    }
    std::lock_guard lock(postMutex_);
    posted_.push_back({{}, &node});
}

std::size_t MainThreadScheduler::WaitingCount() const {
    std::size_t n = 0;
    // Blanked entries stay in the lists until a Pump clears them, so the list sizes alone would
    // count too many.
    for (const auto& w : nextFrame_)
        n += w.wait != nullptr ? 1 : 0;
    for (const auto& w : resumingFrame_)
        n += w.wait != nullptr ? 1 : 0;
    for (const auto& w : delays_)
        n += w.wait != nullptr ? 1 : 0;
    for (const auto& w : dueDelays_)
        n += w.wait != nullptr ? 1 : 0;
    return n;
}

std::size_t MainThreadScheduler::OwnedFlowCount() const {
    return flowCount_;
}

// Links at the front without allocating, since the node lives in the flow's own promise; teardown
// therefore starts with the newest flow.
void MainThreadScheduler::Adopt(detail::DetachedFlowNode& node) {
    node.owner = this;
    node.prev = nullptr;
    node.next = flows_;
    if (flows_ != nullptr) {
        flows_->prev = &node;
    }
    flows_ = &node;
    ++flowCount_;
}

void MainThreadScheduler::Release(detail::DetachedFlowNode& node) {
    // The owner check makes a repeated release a no-op, which keeps flowCount_ from being lowered
    // twice.
    if (node.owner != this) {
        return;
    }
    if (node.prev != nullptr) {
        node.prev->next = node.next;
    } else {
        flows_ = node.next;
    }
    if (node.next != nullptr) {
        node.next->prev = node.prev;
    }
    node.prev = node.next = nullptr;
    node.owner = nullptr;
    --flowCount_;
}

}  // namespace engine
