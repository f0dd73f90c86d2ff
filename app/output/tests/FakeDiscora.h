// A fake disc library for the burner's tests: one disc in one drive, scripted answers, and a log
// of the calls made. Discora's functions take no context, so the fake is one process-wide state,
// reset by each test (Reset) and read under its lock.
#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "output/Burner.h"

namespace fakediscora {

struct Drive {
    std::int32_t driveType = 5;
    std::int32_t infoResult = 0;
    std::u16string name = u"Fake Writer";
    bool writesDvd = true;  // sets the DVD+RW capability word
    bool writesBd = false;  // sets the BD-RE capability word
};

// What DVDBurn_GetDiscInformation answers.
struct Disc {
    std::int32_t result = 0;
    bool erasable = false;
    bool blank = true;
    std::int32_t type = DiscTypeDvdPlusRw;
};

// The answers and what the calls did; Reset restores it.
struct Script {
    std::vector<std::string> log;  // one line per call that changes something

    std::vector<std::int32_t> engines{0, 1, -1};
    std::int32_t engineCount = 2;
    std::map<char, Drive> drives{{'E', Drive{}}};
    // Each disc check takes the front disc; the last one stays.
    std::deque<Disc> discs{Disc{}};
    std::int32_t spaceResult = 0;
    std::int64_t available = kRewritableDVDCapacity;
    std::int32_t trayResult = 0;
    std::int32_t ejectResult = 0;
    std::int32_t eraseResult = 0;
    std::int32_t imageResult = 0;
    std::map<std::int32_t, std::int32_t> burnResults;  // by engine; 0 when absent
    bool refuseFallbackHandle = false;                 // DVDBurnCreate fails for engine 1
    bool blockBurn = false;  // a burn waits until its handle is cancelled or it is released
    bool releaseBurn = false;
    bool burnWaiting = false;

    DiscoraHandle nextHandle = 0x100;
    std::map<DiscoraHandle, std::int32_t> handles;  // live handles and their engines
    std::set<DiscoraHandle> cancelled;
};

struct State {
    std::mutex lock;
    std::condition_variable changed;
    Script script;
};

State& Fake();
// Clears the log and restores every answer.
void Reset();
std::vector<std::string> Log();
// Waits (bounded) until a burn is waiting to be cancelled.
bool WaitForBlockedBurn();
// Lets a blocked burn go on.
void ReleaseBurn();
const TDiscoraFunctions& Functions();

}  // namespace fakediscora
