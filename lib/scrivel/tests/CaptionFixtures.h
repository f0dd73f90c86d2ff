// Fixtures of the caption library's tests: a scratch resource folder laid out as the program's
// (Resource/MoxResourceLib.xml, Resource/Caption with the plug-ins, Titles and Thumbnail, and
// Resource/Motion copied from the program folder), and the XML texts of title items, templates
// and template files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/com/ComPtr.h"
#include "scrivel/CaptionInterfaces.h"
#include "testsupport/ScratchFolder.h"

namespace captiontest {

inline constexpr char16_t kGuidA[] = u"{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B00A1}";
inline constexpr char16_t kGuidB[] = u"{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B00B2}";
inline constexpr char16_t kGuidC[] = u"{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B00C3}";
// A motion the program folder ships (Resource/Motion).
inline constexpr char16_t kShippedMotion[] = u"{CEE69BBB-01BB-406A-940B-122BCD800F3F}";

struct ItemSpec {
    std::u16string effect = u"Up Roll";
    std::u16string text = u"Hello";
    int posX = 50;
    int posY = 50;
    int ratio = 5000;
    std::u16string motion{};  // a MotionParam naming this GUID when not empty
    int motionKeyFrames = 2;
    int motionPoints = 4;
};

struct TemplateSpec {
    std::u16string guid = kGuidA;
    std::u16string alias = u"Caption";
    std::u16string backImage{};
    int style = 3;
    int userType = 0;
    std::vector<ItemSpec> items{ItemSpec{}};
};

std::u16string ItemXml(const ItemSpec& item);
std::u16string TemplateXml(const TemplateSpec& spec);
std::u16string TemplateFileXml(const std::vector<TemplateSpec>& templates);

// A caption folder in a scratch resource folder, which also receives the trace lines. The
// plug-ins are copied in when asked.
class CaptionFolder {
public:
    explicit CaptionFolder(bool withPlugins = true);

    std::filesystem::path Resource() const { return m_scratch.Path() / "Resource"; }
    std::filesystem::path Caption() const { return Resource() / "Caption"; }
    std::u16string WideCaption() const { return testsupport::WidePath(Caption()); }
    void WriteSettings(const std::string& managers) const;
    void WriteShipped(const std::vector<TemplateSpec>& templates) const;
    void WriteUser(const std::vector<TemplateSpec>& templates) const;
    // The trace lines written since the folder was made (they go to a file in it).
    std::string TraceText() const;
    // Starts the process-wide motion manager on the copied Resource/Motion.
    void StartMotions() const;

private:
    testsupport::ScratchFolder m_scratch;
};

// A manager of the library's code (ManagerFixture.cpp, for the suites that link it statically),
// initialised on the folder.
ComPtr<IScrivel> NewManager(const CaptionFolder& folder);
ComPtr<ICaptionResource> TemplateAt(IScrivel& manager, int index);

}  // namespace captiontest
