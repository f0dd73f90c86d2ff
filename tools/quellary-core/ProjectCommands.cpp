// quellary-core's project commands, run over the core as the program starts it (the resource
// library binding and the saved-projects list made by the application object):
//   project --theme NAME|FOLDER --photos FILE... -o FILE.vxp
//       a new project of the theme with the photos before its closing items, saved, taken into
//       the recent projects, and loaded again into a fresh project to compare; exit 0 only when
//       the reopened storyboard is the same. A photo the project refuses is named with its cause
//       and fails the command before anything is saved; an output that is one of the project's
//       files (a photo, the theme's music), however its path reaches it, is refused (exit 2).
//   open FILE.vxp    loads a project: its items, its media that cannot be opened ("unusable PATH:
//                    CAUSE"), whether it is modified, the project-changed messages its owner
//                    received, its theme; or says why the project cannot be opened, in the words
//                    the program's window uses. A damaged project that opened with what could be
//                    read is shown, and what was left out said in those words: exit 1
//   saved            the saved projects of the projects folder, newest first
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "CoreCommand.h"
#include "TemplateFolder.h"
#include "ToolSupport.h"
#include "core/App.h"
#include "core/KQProj.h"
#include "core/MoxResourceLib.h"
#include "core/PathMgr.h"
#include "core/ProjectMgr.h"
#include "patternum/Patternum.h"
#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

namespace {

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

int Fail(const QString& reason) {
    QTextStream(stderr) << "quellary-core: " << reason << '\n';
    return 1;
}

QString GroupName(INT group) {
    switch (group) {
        case GROUP_OPENING:
            return "opening";
        case GROUP_REPLACEABLE:
            return "replaceable";
        case GROUP_CLOSING:
            return "closing";
        default:
            return QString::number(group);
    }
}

QString KindName(INT mediaType) {
    switch (mediaType) {
        case CLIP_CAPTION:
            return "caption";
        case CLIP_VIDEO:
            return "video";
        case CLIP_PICTURE:
            return "image";
        default:
            return QString::number(mediaType);
    }
}

// One line per storyboard item.
QStringList ItemLines(TKQProj& project) {
    QStringList lines;
    for (int index = 0; index < project.GetClipCount(); ++index) {
        const auto clip = project.GetClip(index);
        lines << QStringLiteral("item %1 group=%2 kind=%3 file=%4")
                     .arg(index)
                     .arg(GroupName(clip->GetGroupType()), KindName(clip->GetMediaType()),
                          clip->GetSourceFile());
    }
    return lines;
}

void Print(const QStringList& lines) {
    for (const QString& line : lines) Out() << line << '\n';
    Out().flush();
}

// A theme by its folder (registered with the template manager when it is not listed yet) or by
// its name or folder name (ASCII case ignored); null when there is none, with the manager's
// refusal of a folder in `refusal`.
std::unique_ptr<TKQTemplateResource> FindTheme(TKQTemplateMgr& templates, const QString& theme,
                                               HRESULT& refusal) {
    refusal = S_OK;
    const QFileInfo folder(theme);
    const bool isFolder = folder.isDir();
    const QString canonical = isFolder ? folder.canonicalFilePath() : QString();
    for (INT index = 0; index < templates.GetCount(); ++index) {
        std::unique_ptr<TResourceBase> resource = templates.GetResource(index);
        auto* found = dynamic_cast<TKQTemplateResource*>(resource.get());
        if (!found) continue;
        const QString listed = QFileInfo(found->GetFolder()).canonicalFilePath();
        const bool matches = isFolder ? listed == canonical
                                      : SameText(found->GetName(), theme) ||
                                            SameText(QFileInfo(listed).fileName(), theme);
        if (matches) {
            resource.release();
            return std::unique_ptr<TKQTemplateResource>(found);
        }
    }
    if (!isFolder) return {};
    auto added = templates.AddTemplateFolder(canonical, &refusal);
    return added->GetId().isEmpty() ? nullptr : std::move(added);
}

// The tools' line for a theme folder the template manager refused.
QString ThemeRefusalLine(const QString& folder, HRESULT refusal) {
    const char* why = PatternumErrorText(refusal);
    return QString::fromStdString(toolsupport::ThemeRefusal(
        QFile::encodeName(folder).toStdString(), why ? why : "the template library refuses it"));
}

// The tools' line for a listed theme whose folder the template library finds unusable (a file
// its timeline names is missing ...); empty when it is usable.
QString UnusableThemeLine(const QString& given, TKQTemplateResource& theme) {
    const std::string fault =
        toolsupport::TemplateFolderFault(QFile::encodeName(theme.GetFolder()).toStdString());
    if (fault.empty()) return {};
    return QString::fromStdString(
        toolsupport::ThemeRefusal(QFile::encodeName(given).toStdString(), fault));
}

struct ProjectArguments {
    QString theme;
    QStringList photos;
    QString output;
};

bool ParseProjectArguments(const QStringList& args, ProjectArguments& parsed) {
    QStringList* collecting = nullptr;
    for (qsizetype index = 0; index < args.size(); ++index) {
        const QString& word = args[index];
        if ((word == "--theme" || word == "-o") && index + 1 < args.size()) {
            (word == "--theme" ? parsed.theme : parsed.output) = args[++index];
            collecting = nullptr;
        } else if (word == "--photos") {
            collecting = &parsed.photos;
        } else if (collecting) {
            *collecting << QFileInfo(word).absoluteFilePath();
        } else {
            return false;
        }
    }
    return !parsed.theme.isEmpty() && !parsed.photos.isEmpty() && !parsed.output.isEmpty();
}

int ProjectCommand(const QStringList& args) {
    ProjectArguments parsed;
    if (!ParseProjectArguments(args, parsed)) return 2;
    TKQTemplateMgr* templates = ResourceLib ? ResourceLib->TemplateMgr() : nullptr;
    if (!templates) return Fail("the resource library lists no themes");
    HRESULT refusal = S_OK;
    const auto theme = FindTheme(*templates, parsed.theme, refusal);
    if (!theme && FAILED(refusal)) return Fail(ThemeRefusalLine(parsed.theme, refusal));
    if (!theme) return Fail(parsed.theme + ": no such theme");
    if (const QString unusable = UnusableThemeLine(parsed.theme, *theme); !unusable.isEmpty())
        return Fail(unusable);

    TKQProj project;
    if (!project.OpenTemplate(theme.get())) return Fail(parsed.theme + ": the theme does not open");
    const ComPtr<TAddClipsParams> photos(new TAddClipsParams(parsed.photos));
    if (!project.AddMediaFiles(photos.Get(), project.GetClosingIndex()))
        return Fail("the photos cannot be added");
    // A photo left out fails the command before anything is saved, as the other tools do.
    const QStringList refused = photos->RefusedFileTexts();
    for (const QString& text : refused) QTextStream(stderr) << "quellary-core: " << text << '\n';
    if (!refused.isEmpty()) return 1;
    const QString output = QFileInfo(parsed.output).absoluteFilePath();
    // An output that is one of the project's files (a photo, the theme's music) is not written.
    if (const QString input = project.InputFileAt(output); !input.isEmpty()) {
        Fail(QString::fromStdString(toolsupport::OutputOverInputRefusal(
            QFile::encodeName(output).toStdString(), QFile::encodeName(input).toStdString())));
        return 2;
    }
    const QStringList items = ItemLines(project);
    Print(items);

    if (!project.SaveToFile(output)) return Fail(project.SaveRefusal());
    Out() << "saved " << output << '\n';
    App->AddRecentProject(output);
    App->PathMgr->SetProjectPath(QFileInfo(output).absolutePath());

    TKQProj reopened;
    const bool loaded = reopened.LoadFromFile(output);
    const bool same = loaded && ItemLines(reopened) == items;
    Out() << "reopened items=" << reopened.GetClipCount() << " same=" << (same ? "yes" : "no")
          << '\n';
    Out().flush();
    return same ? 0 : 1;
}

// The owner window of an opened project: counts the project-changed messages it receives.
class ChangeCounter {
public:
    ChangeCounter() : m_window(AllocateHWnd(TWndMethod(this, &ChangeCounter::Receive))) {}
    ~ChangeCounter() { DeallocateHWnd(m_window); }
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;

    HWND Window() const { return m_window; }
    int Received() {
        QCoreApplication::processEvents();
        return m_received;
    }

private:
    void Receive(TMessage& message) {
        if (message.Msg == WM_PROJECTCHANGED) ++m_received;
    }

    HWND m_window;
    int m_received = 0;
};

int OpenCommand(const QStringList& args) {
    if (args.size() != 1) return 2;
    const QString path = QFileInfo(args[0]).absoluteFilePath();
    ChangeCounter owner;
    TKQProj project;
    project.SetOwnerWindow(owner.Window());
    if (!project.LoadFromFile(path)) return Fail(project.LoadRefusal());
    Print(ItemLines(project));
    for (const QString& text : project.MissingItemTexts()) Out() << "unusable " << text << '\n';
    Out() << "modified=" << (project.IsModified() ? 1 : 0) << '\n';
    Out() << "posts=" << owner.Received() << '\n';
    Out() << "template=" << project.GetTemplateName() << '\n';
    Out().flush();
    if (const QString leftOut = project.LeftOutText(); !leftOut.isEmpty()) return Fail(leftOut);
    return 0;
}

int SavedCommand(const QStringList& args) {
    if (!args.isEmpty()) return 2;
    if (!SavedProjectsMgr) return Fail("no saved-projects list");
    for (int index = 0; index < SavedProjectsMgr->GetCount(); ++index) {
        const auto project = SavedProjectsMgr->GetProject(index);
        Out() << "project " << project->GetName() << ' ' << project->GetFilePath() << '\n';
    }
    Out().flush();
    return 0;
}

const corecmd::CoreCommand kProject("project", "--theme NAME|FOLDER --photos FILE... -o FILE.vxp",
                                    ProjectCommand);
const corecmd::CoreCommand kOpen("open", "FILE.vxp", OpenCommand);
const corecmd::CoreCommand kSaved("saved", "", SavedCommand, corecmd::Needs::NoWindows);

}  // namespace
