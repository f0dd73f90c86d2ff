// Frame metadata files for tests, written byte by byte, and the means to make writing them fail.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framelog/FlgFormat.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

inline std::string FlgBytes(const std::vector<FlgRecord>& records, std::uint32_t claimedCount,
                            float frameRate = 25.0f) {
    FlgHeader header = NewFlgHeader();
    header.version = FLG_VERSION;
    header.recordCount = claimedCount;
    header.frameRate = frameRate;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const FlgRecord& record : records)
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    return bytes;
}

inline std::u16string WritePath(const std::filesystem::path& path, const std::string& bytes) {
    testsupport::WriteFileBytes(path, bytes);
    return win::Utf8ToUtf16(path.string());
}

// One record per frame for `frames`, of `group`, shown.
inline std::vector<FlgRecord> Frames(std::uint32_t first, std::uint32_t last, std::uint16_t group,
                                     std::int16_t visibility = FLG_SHOWN) {
    std::vector<FlgRecord> records;
    for (std::uint32_t frame = first; frame <= last; ++frame)
        records.push_back(NewFlgRecord(frame, group, visibility));
    return records;
}

// Caps the size of files this process writes while it lives; a write past the cap fails with
// EFBIG instead of raising SIGXFSZ.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_previous;
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int);
};

inline std::size_t EntryCount(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}
