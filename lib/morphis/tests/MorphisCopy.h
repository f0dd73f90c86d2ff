// A copy of libMorphis.so for tests that need a fresh library with chosen transition modules: a
// scratch program folder holding the library, the libraries beside it and a Transitions folder
// with the fake modules asked for, loaded with dlopen; exports are reached with EXPORT. The log
// callback KeepLogLine collects the library's lines in g_logLines (emptied for each copy).
#pragma once

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "morphis/Morphis.h"
#include "testsupport/ScratchFolder.h"

namespace fs = std::filesystem;

inline std::vector<std::u16string> g_logLines;

inline std::int32_t KeepLogLine(const char16_t* line) {
    g_logLines.emplace_back(line);
    return 0;
}

// The modules of a program folder: {file name in Transitions, fake module file copied there}.
using Modules = std::vector<std::pair<std::string, std::string>>;

// A copy of libMorphis.so in a scratch program folder, with its exports.
class MorphisCopy {
public:
    explicit MorphisCopy(const Modules& modules = {}, mode_t folderMode = 0755) {
        const fs::path program = m_scratch / "Program";
        const fs::path transitions = program / "Transitions";
        fs::create_directories(transitions);
        // libMorphis.so and the libraries beside it that it may need.
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(MORPHIS_LIBRARY).parent_path())) {
            if (entry.path().extension() == ".so") {
                fs::copy_file(entry.path(), program / entry.path().filename());
            }
        }
        for (const auto& [name, source] : modules) {
            fs::copy_file(fs::path(FAKE_MODULE_FOLDER) / source, transitions / name);
        }
        ::chmod(program.c_str(), 0755);
        ::chmod(transitions.c_str(), folderMode);
        m_transitions = transitions;
        m_handle = ::dlopen((program / "libMorphis.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) throw std::runtime_error(::dlerror());
        g_logLines.clear();
    }
    // A host frees the manager before it unloads the library.
    ~MorphisCopy() {
        Get<decltype(DeInitMorphis)>("DeInitMorphis")();
        ::dlclose(m_handle);
    }

    template <class Function>
    Function* Get(const char* name) const {
        auto* function = reinterpret_cast<Function*>(::dlsym(m_handle, name));
        if (!function) throw std::runtime_error(std::string("missing export ") + name);
        return function;
    }

    void AddModule(const std::string& name, const std::string& source) const {
        fs::copy_file(fs::path(FAKE_MODULE_FOLDER) / source, m_transitions / name);
    }

private:
    testsupport::ScratchFolder m_scratch;
    fs::path m_transitions;
    void* m_handle = nullptr;
};

#define EXPORT(copy, name) (copy).Get<decltype(name)>(#name)
