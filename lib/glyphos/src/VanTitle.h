// CVanTitle: one title: lines of characters, each character with its own font, fill, shadow and
// border (shared through the title's style pools) and extra spacing, each line with its spacing
// and alignment. It lays itself out (character positions and the title's size) and draws itself
// into a picture. Titles are made, owned and destroyed by their title manager; their AddRef and
// Release do nothing.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "StylePool.h"
#include "glyphos/TitleInterfaces.h"

class CVanTitle final : public ITitle {
public:
    CVanTitle();
    CVanTitle(const CVanTitle&) = delete;
    CVanTitle& operator=(const CVanTitle&) = delete;
    ~CVanTitle() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    INT SetText(const WCHAR* text) override;
    INT SetFont(const TitleFont* font) override;
    INT SetFill(const TitleFill* fill) override;
    INT SetShadow(const TitleShadow* shadow) override;
    INT SetBorder(const TitleBorder* border) override;
    INT SetRowSpace(INT space) override;
    INT SetLineSpace(INT space) override;
    INT SetAlign(INT align) override;
    INT SetChar(INT line, INT index, INT code) override;
    INT SetCharRowSpace(INT line, INT index, INT space) override;
    INT SetCharFont(INT line, INT index, const TitleFont* font) override;
    INT SetCharFill(INT line, INT index, const TitleFill* fill) override;
    INT SetCharShadow(INT line, INT index, const TitleShadow* shadow) override;
    INT SetCharBorder(INT line, INT index, const TitleBorder* border) override;
    INT SetLineSpaceAt(INT line, INT space) override;
    INT SetAlignAt(INT line, INT align) override;
    INT InsertChar(INT line, INT pos, WCHAR ch) override;
    INT DeleteChar(INT line, INT pos) override;
    INT GetChar(INT line, INT index, WCHAR* out) override;
    INT GetCharRowSpace(INT line, INT index, INT* out) override;
    INT GetCharFont(INT line, INT index, TitleFont* out) override;
    INT GetCharFill(INT line, INT index, TitleFill* out) override;
    INT GetCharShadow(INT line, INT index, TitleShadow* out) override;
    INT GetCharBorder(INT line, INT index, TitleBorder* out) override;
    INT GetLineSpace(INT line) override;
    INT GetAlign(INT line) override;
    INT GetLineCount() override;
    INT GetCharCount(INT line) override;
    INT Layout() override;
    INT GetSize(INT* width, INT* height) override;
    const WCHAR* GetText() override;
    void Render(PixImage* image, INT x, INT y) override;

    // True from construction and every change until the title has drawn itself.
    bool Changed() const { return m_changed != 0; }

    // One character and its layout results (pixels from the title's top-left corner).
    struct Character {
        std::int32_t code = 0;
        INT x = 0, y = 0, width = 0, height = 0;
        INT rowSpace = 0;
        INT font = -1, fill = -1, shadow = -1, border = -1;
    };
    const Character* CharacterAt(INT line, INT index) const;

private:
    // A caption is edited on the main thread while the preview renders it on the player's
    // thread: every call of the interface holds this lock (Render lays out through Layout).
    std::recursive_mutex m_lock;

    struct Line {
        std::vector<Character> characters;
        INT lineSpace = 0;
        INT align = 0;
        INT x = 0, y = 0, width = 0, height = 0;
    };

    Character* Find(INT line, INT index);
    bool HasAllRecords(const Character& character) const;
    void AssignDefaults(Character& character);
    void DropRecords(Character& character);
    // Gives every character and the title's default `record`, kept in `pool` and named by each
    // character's `slot`; answers 1.
    template <class Record>
    INT StyleEveryCharacter(CStylePool<Record>& pool, INT Character::*slot, Record& titleDefault,
                            const Record& record);
    // Gives one character `record`; answers 1.
    template <class Record>
    INT StyleCharacter(Character& character, CStylePool<Record>& pool, INT Character::*slot,
                       const Record& record);
    void SplitLine(INT line, INT pos);
    void MeasureLine(Line& line);

    INT m_changed = 1;
    INT m_width = 0;
    INT m_height = 0;
    std::u16string m_text;
    TitleFont m_defaultFont;
    TitleFill m_defaultFill;
    TitleShadow m_defaultShadow;
    TitleBorder m_defaultBorder;
    std::vector<Line> m_lines;
    CStylePool<TitleFont> m_fonts;
    CStylePool<TitleFill> m_fills;
    CStylePool<TitleShadow> m_shadows;
    CStylePool<TitleBorder> m_borders;
};
