/*
 * Keeps the process-wide template mark and the gate of rendering streams, each registered as a
 * callback under an id that Add returns and Remove takes.
 */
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

std::uint64_t RenderGate::Add(Stopper stop) {
    std::lock_guard hold(m_lock);
    m_stoppers.emplace_back(m_nextId, std::move(stop));
    return m_nextId++;
}

void RenderGate::Remove(std::uint64_t id) {
    std::lock_guard hold(m_lock);
    std::erase_if(m_stoppers, [&](const auto& entry) { return entry.first == id; });
}

void RenderGate::StopAll() {
    std::unique_lock hold(m_lock);
    const auto stoppers = m_stoppers;
    // The mutex is not recursive: a stopper that called Add or Remove while it was held would
    // deadlock.
    hold.unlock();
    for (const auto& entry : stoppers) entry.second();
}
