// RunInOrder: a batch of items made side by side on worker threads and taken one by one, in their
// order, on the caller's thread. Adding media files uses it: the photos decode, scale and get their
// thumbnails on the workers while the storyboard and the media list receive them in the caller's
// order, so everything the caller sees is what making them one after another gives.
//
// The workers live for one batch. They run at most two items per worker ahead of the item being
// taken, so a batch of any length holds only a few made items at a time.
#pragma once

#include <functional>

struct OrderedWorkSteps {
    // Asked on the caller's thread before each item is taken; false ends the batch there.
    std::function<bool()> proceed;
    // Makes item `index` on a worker (on the caller's thread when there is one worker). Items of
    // one batch are made on several threads at once and must touch disjoint state.
    std::function<void(int index)> make;
    // Takes the made item on the caller's thread, in order.
    std::function<void(int index)> take;
};

// The worker count for adding media files: $QUELLARY_ADD_THREADS (1..64) when it is set to such a
// number, else one per usable core, at most 8.
int OrderedWorkThreads();

// The cores this process may run on (its affinity mask, which taskset and containers narrow), at
// least 1.
int UsableCores();

// Makes and takes items 0 .. count - 1 with `threads` workers; returns how many were taken. With
// one worker (or one item) each item is made on the caller's thread right before it is taken and
// `proceed` is asked before it is made. Otherwise `proceed` is asked when the item is made; once it
// says false no item starts any more, and the items being made are waited for before this returns.
// Items made but not taken are the caller's to discard. When `make` throws, the exception is thrown
// here when its item's turn comes; every worker has stopped by the time anything leaves here.
int RunInOrder(int count, int threads, const OrderedWorkSteps& steps);
