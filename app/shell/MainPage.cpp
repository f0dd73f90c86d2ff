/*
 * Keeps one page factory per page index in a table built on first use; an index out of range is
 * ignored on registration and gives an empty factory on lookup.
 */
#include "shell/MainPage.h"

#include <array>

namespace {

std::array<TMainPageFactory, kPageCount>& Factories() {
    static std::array<TMainPageFactory, kPageCount> factories;
    return factories;
}

}  // namespace

void RegisterMainPage(int page, TMainPageFactory factory) {
    if (page < 0 || page >= kPageCount) return;
    Factories()[std::size_t(page)] = std::move(factory);
}

const TMainPageFactory& MainPageFactory(int page) {
    static const TMainPageFactory none;
    if (page < 0 || page >= kPageCount) return none;
    return Factories()[std::size_t(page)];
}
