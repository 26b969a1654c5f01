/*
 * Checks TThreadList, a locked list shared between threads. Add and Remove take the lock
 * themselves. LockList returns a handle that holds the lock until UnlockList or scope end. The
 * lock is re-entrant for the holding thread and excludes others. Add skips an item already listed,
 * and Remove skips one that is absent.
 */
#include "platform/thread_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/timing.h"

TEST(ThreadList, ThreadsAddingAndRemovingAtOnceLoseNothing) {
    TThreadList<int> list;
    std::atomic<int> interleaved{0};
    std::vector<std::thread> threads;
    // Item values t * 1000 + i are distinct across the four threads, so a lost or doubled write
    // shows as a wrong count or a duplicate.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, &interleaved, t] {
            for (int i = 0; i < 500; ++i) {
                const int item = t * 1000 + i;
                // Even i goes through Add. Odd i pushes a -1 placeholder under one lock, yields,
                // and checks that nobody else appended meanwhile.
                if (i % 2 == 0) {
                    list.Add(item);
                    continue;
                }
                // Change, let others run, and look again, all in one locked stretch.
                auto items = list.LockList();
                items->push_back(-1);
                std::this_thread::yield();
                if (items->back() != -1)
                    ++interleaved;
                items->back() = item;
            }
            // This removes i = 0, 4, ..., 496: 125 even items per thread. That leaves 4 × (500 -
            // 125) = 1500.
            for (int i = 0; i < 500; i += 4)
                list.Remove(t * 1000 + i);
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(interleaved, 0);
    EXPECT_EQ(list.Count(), 4 * (500 - 125));
    auto items = list.LockList();
    std::vector<int> sorted = *items;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // 2000 is thread 2's item 0, which was removed; 2001 is an odd item that was kept.
    EXPECT_FALSE(std::binary_search(sorted.begin(), sorted.end(), 2000)); // removed
    EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), 2001));  // kept
}

TEST(ThreadList, TheLockIsReentrantForItsHolderAndExcludesOthers) {
    TThreadList<int> list;
    auto outer = list.LockList();
    // The outer lock is held, so Add on this thread must re-enter rather than deadlock.
    list.Add(1); // the same thread takes the lock again
    {
        auto inner = list.LockList();
        inner->push_back(2);
    }
    std::atomic<bool> otherDone{false};
    std::thread other([&] {
        list.Add(3);
        otherDone = true;
    });
    // The other thread stays blocked in Add while the outer lock is held; after UnlockList it gets
    // in, making three items.
    Sleep(30);
    EXPECT_FALSE(otherDone) << "another thread got in while the list was locked";
    EXPECT_EQ(outer->size(), 2u);
    outer.UnlockList();
    other.join();
    EXPECT_EQ(list.Count(), 3);
}

TEST(ThreadList, AddIgnoresAListedItemAndRemoveAnUnlistedOne) {
    TThreadList<int> list;
    list.Add(7);
    list.Add(7);
    list.Remove(8);
    EXPECT_EQ(list.Count(), 1);
    list.Remove(7);
    EXPECT_EQ(list.Count(), 0);
}
