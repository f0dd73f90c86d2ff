/*
 * Gathers everything about a module in locals, checks it as a whole and only then replaces the
 * object's state, so a failed Open changes nothing but the error text.
 */
#include "captionfx/CaptionPlugin.h"

#include <dlfcn.h>

#include "base/com/FixedText.h"
#include "base/com/ModuleLoader.h"

CCaptionPlugin::~CCaptionPlugin() {
    // The module stays mapped (RTLD_NODELETE): copies of its records may outlive this object.
    if (m_module) dlclose(m_module);
}

bool CCaptionPlugin::Open(const std::string& path) {
    std::string error;
    void* module = LoadModule(path, error);
    if (!module) {
        m_error = error;
        return false;
    }
    const auto type = reinterpret_cast<GetCaptionTypeProc>(dlsym(module, kGetCaptionTypeName));
    const auto count = reinterpret_cast<GetCaptionCountProc>(dlsym(module, kGetCaptionCountName));
    const auto info = reinterpret_cast<GetCaptionInfoProc>(dlsym(module, kGetCaptionInfoName));
    const char* typeName = type ? type() : nullptr;
    const INT total = count ? count() : 0;
    std::vector<CaptionEffectInfo> records;
    // A null record ends the loop early and leaves the size check below to refuse the module: with
    // a count of 3 and null at index 1, one record is copied and 1 differs from 3.
    for (INT index = 0; info && index < total; ++index) {
        const CaptionEffectInfo* record = info(index);
        if (!record) break;
        records.push_back(*record);
    }
    if (!info || !typeName || total < 1 || records.size() != static_cast<std::size_t>(total)) {
        dlclose(module);
        m_error = path + " is not a caption plug-in";
        return false;
    }
    // The previous handle is closed only after the new module has passed every check.
    if (m_module) dlclose(m_module);
    m_module = module;
    m_type = typeName;
    m_info = info;
    m_records = std::move(records);
    m_error.clear();
    return true;
}

const CaptionEffectInfo* CCaptionPlugin::Find(std::u16string_view name) const {
    // The result points into m_records, so a later successful Open invalidates it.
    for (const CaptionEffectInfo& record : m_records)
        if (FixedTextView(record.Name, kCaptionEffectNameLength) == name) return &record;
    return nullptr;
}
