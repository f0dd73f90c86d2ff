// A caption plug-in module opened by absolute path through LoadModule (base/com/ModuleLoader.h:
// RTLD_NODELETE, so the records and effect functions it hands out stay valid for the rest of the
// process; a module other users could have changed is refused) with its three exports looked up.
// Used by the caption-fx tool, the benchmarks and the plug-ins' tests.
//
// A module is accepted when it has all three exports, names its type and publishes at least one
// record, and a record for every index below its count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "captionfx/CaptionEffect.h"

class CCaptionPlugin {
public:
    CCaptionPlugin() = default;
    CCaptionPlugin(const CCaptionPlugin&) = delete;
    CCaptionPlugin& operator=(const CCaptionPlugin&) = delete;
    ~CCaptionPlugin();

    // False with Error() set when the path is not absolute, the module is refused or does not
    // load, or is not a caption plug-in; the object is then as before.
    bool Open(const std::string& path);

    const char* Type() const { return m_type; }
    // Copies of the records, in index order.
    const std::vector<CaptionEffectInfo>& Records() const { return m_records; }
    // The first record with that name (exact comparison), or null.
    const CaptionEffectInfo* Find(std::u16string_view name) const;
    // The plug-in's own GetCaptionInfo, for callers that test the export itself.
    GetCaptionInfoProc InfoProc() const { return m_info; }
    const std::string& Error() const { return m_error; }

private:
    void* m_module = nullptr;
    const char* m_type = nullptr;
    GetCaptionInfoProc m_info = nullptr;
    std::vector<CaptionEffectInfo> m_records;
    std::string m_error;
};
