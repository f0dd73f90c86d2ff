// PlayerClock: the player's time in seconds. While it runs it is its last anchor plus the wall
// time since (steady_clock); the sound thread re-anchors it after every write to the device's
// position, so with sound it follows what is heard, and without sound, after the sound ended or
// while the device is gone it goes on from the last value by the wall clock. Frozen, it stays.
//
// Every Run and Freeze starts a new generation; an anchor from an older one (a write that was
// under way when play was paused or moved) is ignored. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

class PlayerClock {
public:
    double Now() const;
    bool Running() const;
    // Stops at `seconds`.
    void Freeze(double seconds);
    // Runs from `seconds`; answers the generation the sound thread anchors with.
    std::uint64_t Run(double seconds);
    // The device's position, heard now, from the sound thread of `generation`.
    void Anchor(double seconds, std::uint64_t generation);

private:
    using Steady = std::chrono::steady_clock;

    mutable std::mutex m_lock;
    bool m_running = false;
    double m_anchor = 0.0;
    Steady::time_point m_anchoredAt{};
    std::uint64_t m_generation = 0;
};
