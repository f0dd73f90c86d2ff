/*
 * Builds the XML texts and the folder on disk that the caption tests load. The texts nest: a
 * template file joins templates, a template joins its items, and an item takes in a motion block
 * when its spec names one. Strings go in unescaped, so a spec's text has to be valid XML content
 * itself. A CaptionFolder lays out its directories and default settings when constructed; a test
 * then writes its template files and only afterwards creates a manager, which reads them as it
 * initialises.
 */
#include "CaptionFixtures.h"

#include <cstdlib>
#include <filesystem>

#include "base/com/Bstr.h"
#include "kinetra/Kinetra.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace captiontest {

namespace fs = std::filesystem;

namespace {

// The tests link the library's code statically, so they start the image library themselves.
const int g_pictures = PixStartup();

std::u16string Number(int value) {
    std::u16string text;
    win::DecodeUtf8(std::to_string(value), text);
    return text;
}

std::string Utf8(const std::u16string& text) {
    std::string bytes;
    win::EncodeUtf8(text, bytes);
    return bytes;
}

// With the default spec the points run along x = 0.1, 0.2, 0.3, 0.4 at y = 0.5, and the key frames
// stand at 0.0 and 1.0. The number is appended as digits after "0.", so the x values rise only up
// to nine points: a tenth would read 0.10.
std::u16string MotionXml(const ItemSpec& item) {
    std::u16string xml =
        u"<MotionParam><MotionGUID>" + item.motion + u"</MotionGUID><MotionPositionList>";
    for (int k = 0; k < item.motionPoints; ++k)
        xml += u"<Point><XPos>0." + Number(k + 1) + u"</XPos><YPos>0.5</YPos></Point>";
    xml += u"</MotionPositionList><MotionEffectList>";
    for (int k = 0; k < item.motionKeyFrames; ++k) {
        // The last key frame is pinned to 1.0 and the others step by 0.3, so five give 0.0, 0.3,
        // 0.6, 0.9, 1.0. Five is also the most that stay in rising order, since a sixth would put
        // 0.12 after 0.9. A single key frame gets 1.0.
        const std::u16string time = k + 1 == item.motionKeyFrames ? u"1.0" : u"0." + Number(k * 3);
        xml += u"<MotionEffect><KeyFrame>" + time +
               u"</KeyFrame><ScaleX>1.0</ScaleX><ScaleY>1.0</ScaleY><Rotate>0</Rotate>"
               u"<Alpha>100</Alpha></MotionEffect>";
    }
    return xml + u"</MotionEffectList></MotionParam>";
}

}  // namespace

// The font, face, shadow and border are fixed; only the effect, text, motion, position and ratio
// come from the spec. Tests replace literal pieces of this text, such as the font size 40, so
// changing a value here can break their searches.
std::u16string ItemXml(const ItemSpec& item) {
    std::u16string xml = u"<MoxTitleItem><EffectID>" + item.effect + u"</EffectID>";
    if (!item.motion.empty()) xml += MotionXml(item);
    xml += u"<TextParam><Title>" + item.text +
           u"</Title><Font><Size>40</Size><Bold>0</Bold><Italic>0</Italic><FontName>Arial"
           u"</FontName></Font><Face><Enable>1</Enable><Color1>16777215</Color1><Color2>"
           u"16777215</Color2><GradType>0</GradType><Alpha>255</Alpha><BlurRadius>0</BlurRadius>"
           u"</Face><Shadow><Enable>0</Enable><Color>0</Color><Alpha>128</Alpha><BlurRadius>0"
           u"</BlurRadius><Distance>2</Distance><Direction>3</Direction></Shadow><Border><Enable>"
           u"1</Enable><Size>2</Size><Color1>0</Color1><Color2>0</Color2><GradType>0</GradType>"
           u"<Alpha>255</Alpha><BlurRadius>0</BlurRadius></Border><RowSpace>0</RowSpace>"
           u"<LineSpace>0</LineSpace><Align>2</Align></TextParam>";
    // In the units of the item format, the default ratio of 5000 is 0.5 and the fixed 3000 for
    // EffectIn and EffectOut is 30 percent. The original position stays at 50, 50 whatever posX
    // and posY are.
    xml += u"<EffectParam><ImagePosX>" + Number(item.posX) + u"</ImagePosX><ImagePosY>" +
           Number(item.posY) + u"</ImagePosY><ImageAngle>0</ImageAngle><Ratio>" +
           Number(item.ratio) +
           u"</Ratio><EffectIn>3000</EffectIn><EffectOut>3000</EffectOut><OrigPosX>50</OrigPosX>"
           u"<OrigPosY>50</OrigPosY></EffectParam>";
    return xml + u"</MoxTitleItem>";
}

// The thumbnail path is left empty, and the spec's userType is written as ResourceType. An empty
// item list gives an empty MoxTitleArray.
std::u16string TemplateXml(const TemplateSpec& spec) {
    std::u16string xml = u"<CaptionResource><Alias>" + spec.alias + u"</Alias><BackImage>" +
                         spec.backImage + u"</BackImage><GUID>" + spec.guid +
                         u"</GUID><ThumbnailPath></ThumbnailPath><ResourceType>" +
                         Number(spec.userType) + u"</ResourceType><TemplateStyle>" +
                         Number(spec.style) + u"</TemplateStyle><MoxTitleArray>";
    for (const ItemSpec& item : spec.items) xml += ItemXml(item);
    return xml + u"</MoxTitleArray></CaptionResource>";
}

// Shipped and user template files share this format. The declaration names UTF-8, so the text has
// to go through Utf8 before it is written to disk.
std::u16string TemplateFileXml(const std::vector<TemplateSpec>& templates) {
    std::u16string xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MoxCaption><CaptionArray>";
    for (const TemplateSpec& spec : templates) xml += TemplateXml(spec);
    return xml + u"</CaptionArray></MoxCaption>";
}

// The trace variable belongs to the whole process and is overwritten here, so with two folders
// alive it names the later one's file.
CaptionFolder::CaptionFolder(bool withPlugins) {
    setenv("QUELLARY_TRACE", (m_scratch.Path() / "trace.txt").c_str(), 1);
    // Creating these folders also creates Resource, which has to exist before the copy below:
    // fs::copy makes the Motion folder itself but not its parents.
    fs::create_directories(Caption() / "Titles" / "16_9");
    fs::create_directories(Caption() / "Titles" / "4_3");
    fs::create_directories(Caption() / "Thumbnail");
    fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource" / "Motion", Resource() / "Motion",
             fs::copy_options::recursive);
    if (withPlugins) {
        fs::copy_file(TUMBLA_MODULE, Caption() / "Tumbla.so");
        fs::copy_file(GYRETTE_MODULE, Caption() / "Gyrette.so");
    }
    // These defaults give 80x60 thumbnails and 640x360 frames, sizes that tests which write no
    // settings of their own depend on.
    WriteSettings(
        "<ResourceMgr><ResourceMgrType>2</ResourceMgrType><Settings><ThumbWidth>80"
        "</ThumbWidth><ThumbHeight>60</ThumbHeight><ResStreamWidth>640</ResStreamWidth>"
        "<ResStreamHeight>360</ResStreamHeight></Settings></ResourceMgr>");
}

// The text holds only the managers passed in, so a test that calls this again must supply the
// caption entry itself; nothing is merged with the constructor's defaults.
void CaptionFolder::WriteSettings(const std::string& managers) const {
    testsupport::WriteFileBytes(Resource() / "MoxResourceLib.xml",
                                "<MoxResourceLib>" + managers + "</MoxResourceLib>");
}

void CaptionFolder::WriteShipped(const std::vector<TemplateSpec>& templates) const {
    testsupport::WriteFileBytes(Caption() / "CaptionResource.xml",
                                Utf8(TemplateFileXml(templates)));
}

void CaptionFolder::WriteUser(const std::vector<TemplateSpec>& templates) const {
    testsupport::WriteFileBytes(Caption() / "CustomerTemplate.xml",
                                Utf8(TemplateFileXml(templates)));
}

// A trace file that does not exist yet reads as empty text, so a search in it finds nothing
// instead of failing on the read.
std::string CaptionFolder::TraceText() const {
    const fs::path trace = m_scratch.Path() / "trace.txt";
    return fs::exists(trace) ? testsupport::ReadFileBytes(trace) : std::string();
}

// Failures are not reported: a test notices them only through what its motions do later.
void CaptionFolder::StartMotions() const {
    ComPtr<IMoxResourceMgr> motions;
    if (SUCCEEDED(CreateMotionResMgrInstance(motions.PutVoid())))
        motions->Initialize(testsupport::WidePath(Resource() / "Motion").c_str());
}

// Null when the index is refused or the resource does not offer ICaptionResource, so callers check
// it before use.
ComPtr<ICaptionResource> TemplateAt(IScrivel& manager, int index) {
    ComPtr<IMoxResource> resource;
    ComPtr<ICaptionResource> caption;
    if (SUCCEEDED(manager.GetResource(index, resource.Put())))
        resource.As(IID_ICaptionResource, caption);
    return caption;
}

}  // namespace captiontest
