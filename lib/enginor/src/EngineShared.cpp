#include "EngineShared.h"

namespace {

std::atomic<bool> g_templateLoading{false};

}  // namespace

void SetTemplateLoading(bool loading) {
    g_templateLoading.store(loading);
}

bool IsTemplateLoading() {
    return g_templateLoading.load();
}
