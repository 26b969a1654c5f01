// TThreadList: a list that several threads share, guarded by one re-entrant lock.
#pragma once

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

template <typename T> class TThreadList {
public:
    // Holds the list's lock from LockList until UnlockList or the end of its scope, and gives
    // access to the items meanwhile.
    class TLockedList {
    public:
        explicit TLockedList(TThreadList& Owner) : owner_(&Owner) { owner_->mutex_.lock(); }
        TLockedList(TLockedList&& Other) noexcept : owner_(std::exchange(Other.owner_, nullptr)) {}
        TLockedList(const TLockedList&) = delete;
        TLockedList& operator=(const TLockedList&) = delete;
        TLockedList& operator=(TLockedList&&) = delete;
        ~TLockedList() { UnlockList(); }

        std::vector<T>& operator*() const { return owner_->items_; }
        std::vector<T>* operator->() const { return &owner_->items_; }

        // Releases the lock before the end of the scope; the items are out of reach afterwards.
        void UnlockList() {
            if (owner_ != nullptr)
                std::exchange(owner_, nullptr)->mutex_.unlock();
        }

    private:
        TThreadList* owner_;
    };

    TThreadList() = default;
    TThreadList(const TThreadList&) = delete;
    TThreadList& operator=(const TThreadList&) = delete;

    // The thread holding the lock may lock it again (for instance from a handler it calls).
    [[nodiscard]] TLockedList LockList() { return TLockedList(*this); }

    // Each takes the lock for itself. Add leaves an item that is already listed alone; Remove takes
    // out its first occurrence, if any.
    void Add(const T& Item) {
        std::lock_guard lock(mutex_);
        if (std::find(items_.begin(), items_.end(), Item) == items_.end())
            items_.push_back(Item);
    }
    void Remove(const T& Item) {
        std::lock_guard lock(mutex_);
        const auto found = std::find(items_.begin(), items_.end(), Item);
        if (found != items_.end())
            items_.erase(found);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(items_.size());
    }

private:
    std::recursive_mutex mutex_;
    std::vector<T> items_;
};
