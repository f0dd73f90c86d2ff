/*
 * Converts media information to a MediaInfo element and back. Writing walks the interfaces from
 * the media through its programs to their streams, and each stream element is built as a document
 * of its own and then inserted. Reading fills a StoredMediaInfo of nested vectors, whose counts
 * and pointers are not set until Linked is called. Both directions depend on the handle's current
 * element, so each successful EnterElement is paired with a LeaveElement before control returns to
 * a caller that goes on using the handle.
 */
#include "MediaInfoXml.h"

#include <iterator>

#include "ListValues.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/FixedText.h"
#include "base/xml/XmlHandle.h"

namespace {

// --- Writing ---------------------------------------------------------------------------------

// The text an interface hands out as a BSTR; false when it gives none.
template <class Getter>
bool TakeText(Getter getter, std::u16string& text) {
    // A null string counts as failure even when the call succeeds. On failure `text` keeps its old
    // content, so callers that reuse it have to clear it.
    Bstr value;
    if (FAILED(getter(value.Put())) || !value) return false;
    text = value.View();
    return true;
}

// The element name with a small document of its own, to be inserted as a sub-document.
class ElementWriter {
public:
    // The element is entered at once, so whatever is written through Xml() becomes its child,
    // while Text() gives the whole document with the element around it.
    explicit ElementWriter(LPCWSTR name) {
        m_xml.SetElementDataByName(name, nullptr);
        m_xml.EnterElement();
    }
    CXmlHandle& Xml() { return m_xml; }
    std::u16string Text() { return m_xml.GetDocText(); }

private:
    CXmlHandle m_xml;
};

// Leaving the block at the end makes it the current element again, so the caller's next write
// follows it as a sibling and does not land inside it.
void WriteVideoInfo(CXmlHandle& xml, const VideoInfo& info) {
    xml.SetNextElementData(u"VideoInfo", nullptr);
    xml.EnterElement();
    WriteNumber(xml, u"Width", info.Width);
    WriteNumber(xml, u"Height", info.Height);
    WriteNumber(xml, u"FrameRate", ThousandthsField(info.FrameRate));
    WriteNumber(xml, u"TotalFrame", info.TotalFrame);
    WriteNumber(xml, u"xratio", info.xratio);
    WriteNumber(xml, u"yratio", info.yratio);
    // Written as unsigned, so a value with its top bit set appears as a large positive number: -1
    // is stored as 4294967295, which ReadField folds back to -1.
    WriteNumber(xml, u"Compression", static_cast<UINT>(info.Compression));
    WriteNumber(xml, u"BitsDepth", info.BitsDepth);
    WriteNumber(xml, u"CapsFlag", static_cast<UINT>(info.CapsFlag));
    xml.LeaveElement();
}

void WriteAudioInfo(CXmlHandle& xml, const AudioInfo& info) {
    xml.SetNextElementData(u"AudioInfo", nullptr);
    xml.EnterElement();
    WriteNumber(xml, u"SampleRate", info.SampleRate);
    WriteNumber(xml, u"Channels", info.Channels);
    WriteNumber(xml, u"Bitspersample", info.Bitspersample);
    WriteNumber(xml, u"Bytespersecond", info.Bytespersecond);
    WriteNumber(xml, u"Length", ThousandthsField(info.Length));
    WriteNumber(xml, u"CapsFlag", static_cast<UINT>(info.CapsFlag));
    xml.LeaveElement();
}

std::u16string StreamElement(LPCWSTR name, IStreamInfo* stream) {
    ElementWriter element(name);
    CXmlHandle& xml = element.Xml();
    WriteNumber(xml, u"StreamType", static_cast<UINT>(stream->GetType()));
    WriteNumber(xml, u"StreamID", static_cast<UINT>(stream->GetId()));
    WriteNumber(xml, u"FourCC", static_cast<UINT>(stream->GetFourCC()));
    WriteNumber(xml, u"State", stream->GetState());
    std::u16string text;
    // The result is ignored on purpose of the format: a stream without a name still gets a Name
    // element, with empty text.
    TakeText([stream](BSTR* out) { return stream->GetName(out); }, text);
    WriteText(xml, u"Name", text);
    // Without this, a stream that gives no description would be written with its name in that
    // place.
    text.clear();
    TakeText([stream](BSTR* out) { return stream->GetDescription(out); }, text);
    WriteText(xml, u"Description", text);
    WriteNumber(xml, u"StreamLength", ThousandthsField(stream->GetLength()));
    WriteNumber(xml, u"Bitrate", stream->GetBitrate());
    const VideoInfo* video = stream->GetVideoInfo();
    // A stream without video gets a block of default values, and the same goes for audio below.
    // Both blocks are therefore present, which satisfies ReadStream, but a reader cannot tell such
    // a block from a real one holding those values.
    WriteVideoInfo(xml, video ? *video : VideoInfo{});
    const AudioInfo* audio = stream->GetAudioInfo();
    WriteAudioInfo(xml, audio ? *audio : AudioInfo{});
    // Ticks of 100 ns are stored as whole milliseconds, so anything finer is lost: 405000 is
    // written as 40 and read back as 400000.
    WriteNumber(xml, u"ptsStart", TicksToMillisecondsField(stream->GetPtsStart()));
    WriteNumber(xml, u"ptsOffset", TicksToMillisecondsField(stream->GetPtsOffset()));
    return element.Text();
}

// The count element and one stream element per stream of a list (0 without a list).
void WriteStreamList(CXmlHandle& xml, LPCWSTR countName, LPCWSTR elementName,
                     IStreamInfos* streams) {
    const LONG count = streams ? streams->Count() : 0;
    WriteNumber(xml, countName, count);
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IStreamInfo> stream;
        // The count is already written and still includes a skipped stream. The reader copes
        // because it takes the count as an upper limit and stops when the elements run out.
        if (FAILED(streams->Item(index, stream.Put())) || !stream) continue;
        xml.AddSubDocument(StreamElement(elementName, stream.Get()).c_str());
    }
}

// One element `name` per item of a list, entered while `write` fills it from the item (an item
// the list does not give leaves its element empty).
template <class Item, class List, class Writer>
void WriteItems(CXmlHandle& xml, LPCWSTR name, List* list, LONG count, Writer write) {
    // With a count of 0 the list is not touched, which is why WriteSubPictureList may pass a null
    // one.
    for (LONG index = 0; index < count; ++index) {
        xml.SetNextElementData(name, nullptr);
        xml.EnterElement();
        ComPtr<Item> item;
        if (SUCCEEDED(list->Item(index, item.Put())) && item) write(xml, item.Get());
        xml.LeaveElement();
    }
}

void WriteSubPicture(CXmlHandle& xml, ISubPicStreamInfo* subPicture) {
    WriteNumber(xml, u"SPType", static_cast<UINT>(subPicture->GetType()));
    WriteNumber(xml, u"StreamID", static_cast<UINT>(subPicture->GetStreamID()));
    WriteNumber(xml, u"FourCC", static_cast<UINT>(subPicture->GetFourCC()));
    std::u16string text;
    // A missing language ends the element here, so the description is left out too, even if there
    // is one.
    if (!TakeText([subPicture](BSTR* out) { return subPicture->GetLanguage(out); }, text)) return;
    WriteText(xml, u"szLang", text);
    if (!TakeText([subPicture](BSTR* out) { return subPicture->GetDescription(out); }, text))
        return;
    WriteText(xml, u"Description", text);
}

void WriteSubPictureList(CXmlHandle& xml, ISubPicStreamInfos* subPictures) {
    const LONG count = subPictures ? subPictures->Count() : 0;
    WriteNumber(xml, u"SubPicStreamCount", count);
    WriteItems<ISubPicStreamInfo>(xml, u"SubPicInfos", subPictures, count, WriteSubPicture);
}

void WriteProgram(CXmlHandle& xml, IProgramInfo* program) {
    WriteNumber(xml, u"Number", static_cast<UINT>(program->GetNumber()));
    WriteNumber(xml, u"ID", static_cast<UINT>(program->GetID()));
    // Program lengths go through the signed field and stop at about 2147483 seconds, while the
    // length of the whole media uses the unsigned one and reaches about 4294967.
    WriteNumber(xml, u"MediaLength", ThousandthsField(program->GetLength()));
    WriteNumber(xml, u"Bitrate", program->GetBitrate());
    WriteNumber(xml, u"TimeStampReferenceStreamID",
                static_cast<UINT>(program->GetTimeStampReferenceStreamID()));
    ComPtr<IStreamInfos> streams;
    program->GetVideoStreams(streams.Put());
    WriteStreamList(xml, u"VideoStreamCount", u"VideoStreamInfos", streams.Get());
    program->GetAudioStreams(streams.Put());
    WriteStreamList(xml, u"AudioStreamCount", u"AudioStreamInfos", streams.Get());
    ComPtr<ISubPicStreamInfos> subPictures;
    program->GetSubPicStreams(subPictures.Put());
    WriteSubPictureList(xml, subPictures.Get());
}

void WriteMediaInfoBody(CXmlHandle& xml, IMediaInfo* info) {
    WriteNumber(xml, u"FOURCC", info->GetFourCC());
    std::u16string text;
    // Without a file name the element ends after FOURCC, and a missing description or program list
    // cuts it short further down. The caller is not told and gets the shortened element.
    if (!TakeText([info](BSTR* out) { return info->GetFileName(out); }, text)) return;
    WriteText(xml, u"FileName", text);
    if (!TakeText([info](BSTR* out) { return info->GetDescription(out); }, text)) return;
    WriteText(xml, u"Description", text);
    WriteNumber(xml, u"MediaLength", UnsignedThousandthsField(info->GetLength()));
    WriteNumber(xml, u"Bitrate", info->GetBitrate());
    WriteNumber(xml, u"AVScanType", info->GetAVScanType());
    ComPtr<IProgramInfos> programs;
    if (FAILED(info->GetPrograms(programs.Put())) || !programs) return;
    const LONG count = programs->Count();
    WriteNumber(xml, u"ProgramCount", count);
    WriteItems<IProgramInfo>(xml, u"ProgramInfos", programs.Get(), count, WriteProgram);
}

// --- Reading ---------------------------------------------------------------------------------

// A value written in thousandths (milliseconds, or frame rates times 1000).
double FromThousandths(INT thousandths) {
    return thousandths / 1000.0;
}

void ReadVideoInfo(CXmlHandle& xml, VideoInfo& info) {
    info.Width = ReadField(xml, u"Width");
    info.Height = ReadField(xml, u"Height");
    info.FrameRate = FromThousandths(ReadField(xml, u"FrameRate"));
    info.TotalFrame = ReadField(xml, u"TotalFrame");
    info.xratio = ReadField(xml, u"xratio");
    info.yratio = ReadField(xml, u"yratio");
    info.Compression = ReadField(xml, u"Compression");
    info.BitsDepth = ReadField(xml, u"BitsDepth");
    info.CapsFlag = ReadField(xml, u"CapsFlag");
}

void ReadAudioInfo(CXmlHandle& xml, AudioInfo& info) {
    info.SampleRate = ReadField(xml, u"SampleRate");
    info.Channels = ReadField(xml, u"Channels");
    info.Bitspersample = ReadField(xml, u"Bitspersample");
    info.Bytespersecond = ReadField(xml, u"Bytespersecond");
    info.Length = FromThousandths(ReadField(xml, u"Length"));
    info.CapsFlag = ReadField(xml, u"CapsFlag");
}

// Reads the block element `name` of the entered stream element when it is there.
template <class Block, class Reader>
bool ReadBlock(CXmlHandle& xml, LPCWSTR name, Block& block, Reader reader) {
    // When the block is missing nothing has been entered, so there is nothing to leave, and
    // `block` keeps the values the caller gave it.
    if (!xml.FindElement(name) || !xml.EnterElement()) return false;
    reader(xml, block);
    xml.LeaveElement();
    return true;
}

// The current element is a stream element; it stays current.
HRESULT ReadStream(CXmlHandle& xml, StreamDesc& desc) {
    if (!xml.EnterElement()) return E_FAIL;
    desc.StreamType = ReadField(xml, u"StreamType");
    desc.StreamID = ReadField(xml, u"StreamID");
    desc.FourCC = ReadField(xml, u"FourCC");
    desc.State = ReadField(xml, u"State");
    StoreFixedText(ReadText(xml, u"Name"), desc.Name, std::size(desc.Name));
    StoreFixedText(ReadText(xml, u"Description"), desc.Description, std::size(desc.Description));
    desc.StreamLength = FromThousandths(ReadField(xml, u"StreamLength"));
    desc.Bitrate = ReadField(xml, u"Bitrate");
    // Both blocks are read into variables before the test at the end. Calling ReadBlock inside the
    // || would skip the audio block whenever the video block was found.
    const bool video = ReadBlock(xml, u"VideoInfo", desc.VideoInfo, ReadVideoInfo);
    const bool audio = ReadBlock(xml, u"AudioInfo", desc.AudioInfo, ReadAudioInfo);
    // Widened before multiplying: 300000 ms is 3000000000 ticks, which does not fit 32 bits.
    desc.ptsStart = LONGLONG{ReadField(xml, u"ptsStart")} * 10000;
    desc.ptsOffset = LONGLONG{ReadField(xml, u"ptsOffset")} * 10000;
    xml.LeaveElement();
    // One of the two blocks is enough; a stream element with neither is refused, and with it the
    // whole list.
    return video || audio ? S_OK : E_FAIL;
}

// Reads up to `count` stream elements `name` of the entered program. An empty list (count 0 or
// less) succeeds; otherwise at least the first element must be there, and every element read
// must succeed. A failed list is emptied.
HRESULT ReadStreamList(CXmlHandle& xml, LPCWSTR name, INT count, std::vector<StreamDesc>& list) {
    if (count <= 0) return S_OK;
    // Starts as a failure, so a positive count with no matching element is reported as one. With a
    // count of 3 and a single good element, the list holds that one and the result is success.
    HRESULT hr = E_FAIL;
    // The search has to begin at the first child again, since reading an earlier list has moved
    // the current element along.
    xml.ResetLevel();
    // The count is tested before the search, so elements beyond it are neither looked for nor
    // read.
    for (INT index = 0; index < count && xml.FindNextElement(name); ++index) {
        StreamDesc desc{};
        hr = ReadStream(xml, desc);
        if (FAILED(hr)) break;
        list.push_back(desc);
    }
    if (FAILED(hr)) list.clear();
    return hr;
}

void ReadSubPicture(CXmlHandle& xml, SubPicStreamRecord& record) {
    record.SPType = ReadField(xml, u"SPType");
    record.StreamID = ReadField(xml, u"StreamID");
    record.FourCC = ReadField(xml, u"FourCC");
    StoreFixedText(ReadText(xml, u"szLang"), record.szLang, std::size(record.szLang));
    StoreFixedText(ReadText(xml, u"Description"), record.Description,
                   std::size(record.Description));
}

// Up to `count` sub-picture elements; fails (emptied) when a positive count finds none.
HRESULT ReadSubPictureList(CXmlHandle& xml, INT count, std::vector<SubPicStreamRecord>& list) {
    if (count <= 0) return S_OK;
    xml.ResetLevel();
    for (INT index = 0; index < count && xml.FindNextElement(u"SubPicInfos"); ++index) {
        SubPicStreamRecord record{};
        // An element that cannot be entered still adds a zeroed record, unlike a stream, where the
        // same case fails the list.
        if (xml.EnterElement()) {
            ReadSubPicture(xml, record);
            xml.LeaveElement();
        }
        list.push_back(record);
    }
    return list.empty() ? E_FAIL : S_OK;
}

// The current element is a ProgramInfos element; it stays current.
HRESULT ReadProgram(CXmlHandle& xml, StoredProgram& program) {
    if (!xml.EnterElement()) return E_FAIL;
    ProgramInfoRecord& record = program.record;
    record.Number = ReadField(xml, u"Number");
    record.ID = ReadField(xml, u"ID");
    record.MediaLength = FromThousandths(ReadField(xml, u"MediaLength"));
    record.Bitrate = ReadField(xml, u"Bitrate");
    record.TimeStampReferenceStreamID = ReadField(xml, u"TimeStampReferenceStreamID");
    const INT videoCount = ReadField(xml, u"VideoStreamCount");
    const INT audioCount = ReadField(xml, u"AudioStreamCount");
    const INT subPictureCount = ReadField(xml, u"SubPicStreamCount");
    // The first list that fails stops the reading of the others and becomes the program's result.
    // The program element is left in either case, so the caller's search can go on from it.
    HRESULT hr = ReadStreamList(xml, u"VideoStreamInfos", videoCount, program.video);
    if (SUCCEEDED(hr)) hr = ReadStreamList(xml, u"AudioStreamInfos", audioCount, program.audio);
    if (SUCCEEDED(hr)) hr = ReadSubPictureList(xml, subPictureCount, program.subPictures);
    xml.LeaveElement();
    return hr;
}

}  // namespace

// Sets the counts and pointers that tie the records together. They point into this object's own
// vectors, so the result holds only while the object lives and its lists stay unchanged; after a
// change to them, call it again.
const MediaInfoRecord* StoredMediaInfo::Linked() {
    for (StoredProgram& program : programs) {
        ProgramInfoRecord& record = program.record;
        record.VideoStreamCount = static_cast<INT>(program.video.size());
        record.VideoStreams = program.video.empty() ? nullptr : program.video.data();
        record.AudioStreamCount = static_cast<INT>(program.audio.size());
        record.AudioStreams = program.audio.empty() ? nullptr : program.audio.data();
        record.SubPicStreamCount = static_cast<INT>(program.subPictures.size());
        record.SubPicStreams = program.subPictures.empty() ? nullptr : program.subPictures.data();
    }
    programRecords.clear();
    // The records are copied with their pointers, so the loop above must have set these first. The
    // copies share the stream arrays held in `programs`.
    for (const StoredProgram& program : programs) programRecords.push_back(program.record);
    record.ProgramCount = static_cast<INT>(programRecords.size());
    // Taken only after the last push_back, since a growing vector moves its elements and would
    // leave an earlier pointer dangling.
    record.ProgramInfos = programRecords.empty() ? nullptr : programRecords.data();
    return &record;
}

// Null gives a MediaInfo element without content.
std::u16string WriteMediaInfoElement(IMediaInfo* info) {
    ElementWriter element(u"MediaInfo");
    if (info) WriteMediaInfoBody(element.Xml(), info);
    return element.Text();
}

// Fields are stored as they are read and programs are appended, so pass a fresh object. After a
// failure it may hold the media fields and the programs read before the bad one, and should not be
// used.
HRESULT ReadMediaInfoElement(std::u16string_view markup, StoredMediaInfo& stored) {
    CXmlHandle xml;
    if (!xml.SetDocString(std::u16string(markup)) || !xml.FindElement(u"MediaInfo") ||
        !xml.EnterElement())
        return E_FAIL;
    MediaInfoRecord& record = stored.record;
    record.FourCC = static_cast<UINT>(ReadField(xml, u"FOURCC"));
    StoreFixedText(ReadText(xml, u"FileName"), record.FileName, std::size(record.FileName));
    StoreFixedText(ReadText(xml, u"Description"), record.Description,
                   std::size(record.Description));
    // The cast to UINT undoes the signed reading of an unsigned field: 3000000000 comes back from
    // ReadField as a negative INT, and the cast restores it to give 3000000 seconds.
    record.MediaLength = static_cast<UINT>(ReadField(xml, u"MediaLength")) / 1000.0;
    record.Bitrate = ReadField(xml, u"Bitrate");
    record.AVScanType = ReadField(xml, u"AVScanType");
    const INT count = ReadField(xml, u"ProgramCount");
    // At least one program is required, so an element written for media with a program count of 0
    // is refused here.
    if (count <= 0) return E_FAIL;
    HRESULT hr = E_FAIL;
    xml.ResetLevel();
    for (INT index = 0; index < count && xml.FindNextElement(u"ProgramInfos"); ++index) {
        StoredProgram program;
        hr = ReadProgram(xml, program);
        if (FAILED(hr)) break;
        // Moving hands over the stream vectors without copying them. The record's counts and
        // pointers are still unset at this point; Linked fills them in once all programs are in
        // place.
        stored.programs.push_back(std::move(program));
    }
    return hr;
}
