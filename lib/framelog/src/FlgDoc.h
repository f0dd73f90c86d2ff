// FlgDoc: a whole frame metadata document in memory, edited through the flat FLG functions. A
// cursor walks it frame by frame (as a rule it stands on the first record of the current frame),
// and records live in a list so that pointers handed out stay valid while others are added or
// removed.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "framelog/FlgFormat.h"

class CByteStreamReader;
class CByteStreamWriter;

struct FlgDoc {
    FlgHeader header = NewFlgHeader();
    std::list<FlgRecord> records;
    std::uint32_t currentFrame = 0;
    std::uint32_t nextFrame = 0;
    std::list<FlgRecord>::iterator cursor = records.end();

    bool Seek(std::uint32_t frame);
    bool Forward();
    FlgRecord* GetFrame(const FlgRecord* record);
    FlgRecord* AddFrame();
    FlgRecord* InsertFrame(const FlgRecord* record);
    bool DeleteFrame(FlgRecord* record);
    bool Save(const std::u16string& path);
    bool Load(const std::u16string& path);
    // What Save and Load do, on any byte stream: Write sorts the records as Save does and
    // answers whether every byte was taken; Read replaces the document with the stream's header
    // and whole records.
    bool Write(CByteStreamWriter& writer);
    void Read(CByteStreamReader& reader);

private:
    using Position = std::list<FlgRecord>::iterator;
    Position FindFirstOfFrame(Position from, std::uint32_t frame);
    // From `from`, the first record that is not of `frame` or is `record` itself.
    Position PassFrameUntil(Position from, std::uint32_t frame, const FlgRecord* record);
    void SortFramesByGroup();
};
