#include "MarkdownToMs.h"

#include <vector>

namespace ormo::factory
{
namespace
{
/** ms's line length on A4, in inches: the tables share it out among their columns. */
constexpr double line_length_inches = 6.0;
/** What the space between two columns and the rules of a boxed table take, per column. */
constexpr double column_gap_inches = 0.3;
/** A table of at most this many body rows is never split. */
constexpr int rows_kept_whole = 4;
/** A longer table keeps this many rows with its header, and its last rows together. */
constexpr int rows_kept_together = 2;

/** The characters of a code span (set in Courier, 72 to the line) from which its
    paragraph is set ragged right. */
constexpr int ragged_code_span = 36;

/** The length of the longest `code` span of a text. */
int longest_code_span (const juce::String& text)
{
    int longest = 0;
    for (int open = text.indexOfChar ('`'); open >= 0;)
    {
        const int close = text.indexOfChar (open + 1, '`');
        if (close < 0)
            break;
        longest = juce::jmax (longest, close - open - 1);
        open = text.indexOfChar (close + 1, '`');
    }
    return longest;
}

/** A backslash would begin an escape; a plain "~" prints as the accent, not the tilde. */
juce::String plain (const juce::String& text)
{
    return text.replace ("\\", "\\e").replace ("~", "\\[ti]");
}

/** Code is set as typed: its apostrophe stays straight. */
juce::String code (const juce::String& text)
{
    return plain (text).replace ("'", "\\[aq]");
}

/** Appends a name, a control's text or a path, set whole: its words joined by
    unbreakable spaces of a fixed width (a justified line widens its word spaces, and a
    widened space inside a name reads as two), and the output's word it belongs to kept
    from hyphenation (groff reads \% only at a word's start; further in, it would be a
    place to hyphenate, so a name after a bracket or a quote mark marks the word from
    there). */
void append_whole (juce::String& out, const juce::String& escaped)
{
    const int word = out.lastIndexOfChar (' ') + 1;
    if (! out.substring (word).startsWith ("\\%"))
        out = out.substring (0, word) + "\\%" + out.substring (word);
    out << escaped.replace (" ", "\\ ");
}

bool at_word_start (const juce::String& text, int i)
{
    return i == 0 || juce::CharacterFunctions::isWhitespace (text[i - 1]) || text[i - 1] == '(' || text[i - 1] == '[';
}

/** The mark that closes a quote `c` opens there, or 0. A straight quote opens only at
    a word's start; typographic ones as the manuals use them: German „…“, English “…”. */
juce::juce_wchar closing_quote (const juce::String& text, int i)
{
    const auto c = text[i];
    if (c == '"')
        return at_word_start (text, i) ? (juce::juce_wchar) '"' : 0;
    if (c == 0x201e)
        return 0x201c;
    if (c == 0x201c)
        return 0x201d;
    return 0;
}

juce::String with_inline_marks (const juce::String& text, const juce::String& language)
{
    // Straight double quotes are set as the language's typographic ones.
    const bool german = language == "de";
    const juce::String straight_open = german ? "\\[Bq]" : "\\[lq]";
    const juce::String straight_close = german ? "\\[lq]" : "\\[rq]";

    juce::String out;
    const int n = text.length();
    int i = 0;
    while (i < n)
    {
        if (text.substring (i, i + 2) == "**")
        {
            const int close = text.indexOf (i + 2, "**");
            if (close > i + 2)
            {
                out << "\\fB";
                append_whole (out, plain (text.substring (i + 2, close)));
                out << "\\fP";
                i = close + 2;
                continue;
            }
        }
        else if (text[i] == '`')
        {
            const int close = text.indexOfChar (i + 1, '`');
            if (close > i + 1)
            {
                out << "\\f(CW";
                append_whole (out, code (text.substring (i + 1, close)));
                out << "\\fP";
                i = close + 1;
                continue;
            }
        }
        else if (text[i] == '*')
        {
            const int close = text.indexOfChar (i + 1, '*');
            if (close > i + 1)
            {
                out << "\\fI" << plain (text.substring (i + 1, close)) << "\\fP";
                i = close + 1;
                continue;
            }
        }
        else if (const auto closing = closing_quote (text, i); closing != 0)
        {
            // What the manuals quote is the system's own text: a name, set whole.
            const int close = text.indexOfChar (i + 1, closing);
            if (close > i + 1)
            {
                const bool straight = closing == '"';
                out << (straight ? straight_open : juce::String::charToString (text[i]));
                append_whole (out, plain (text.substring (i + 1, close)));
                out << (straight ? straight_close : juce::String::charToString (closing));
                i = close + 1;
                continue;
            }
        }
        else if (text[i] == '\'' && at_word_start (text, i) && juce::CharacterFunctions::isLetterOrDigit (text[i + 1]))
        {
            // troff sets an apostrophe as a closing quote; one that opens a word opens a quote.
            out << "\\[oq]";
            ++i;
            continue;
        }
        out << plain (text.substring (i, i + 1));
        ++i;
    }
    return out;
}

bool numbered_item (const juce::String& line, juce::String& number, juce::String& rest)
{
    int digits = 0;
    while (digits < line.length() && juce::CharacterFunctions::isDigit (line[digits]))
        ++digits;
    if (digits == 0 || line.substring (digits, digits + 2) != ". ")
        return false;
    number = line.substring (0, digits + 1);
    rest = line.substring (digits + 2).trim();
    return true;
}

juce::StringArray table_cells (const juce::String& row)
{
    auto inner = row.trim();
    if (inner.startsWithChar ('|'))
        inner = inner.substring (1);
    if (inner.endsWithChar ('|'))
        inner = inner.dropLastCharacters (1);
    juce::StringArray cells;
    cells.addTokens (inner, "|", "");
    for (auto& cell : cells)
        cell = cell.trim();
    return cells;
}

/** What the document head defines: where a page may end in a run of running text (a
    paragraph, or a list's items), called as each block of the run begins. $1 is the
    block's index in the run and $2 the run's count of blocks, whose heights (each with
    the space before it) the registers kt*h0, kt*h1, ... hold; $3 is 1 when the block may
    not move to the next page without what stands before it (the heading or lead-in
    kept with it). The run is laid out from here as troff and ms will set it: a block
    begins on this page only with room for a whole line, and a line that begins above
    the page's end is set there. A block that the page's end splits leaves at least two
    lines at the foot and carries at least two, and a run carries at least three lines
    to the next page: this page ends earlier, or this block begins the next one. Where
    the run splits in a later block that can see to it itself, this one leaves it to
    that block. */
const char* const carry_macro = R"(.de kt*carry
.nr kt*two 2*\\n[.v]
.nr kt*three 3*\\n[.v]
.nr kt*pos \\n[.t]
.nr kt*split 0-1
.nr kt*placed 0
.nr kt*carried 0
.nr kt*after 0
.nr kt*j \\$1
.while \\n[kt*j]<\\$2 \{\
.  nr kt*len \\n[kt*h\\n[kt*j]]-\\n[PD]
.  if \\n[kt*j]>\\$1 .nr kt*after +\\n[kt*len]
.  ie \\n[kt*split]>=0 .nr kt*carried +\\n[kt*len]
.  el \{\
.    if \\n[kt*j]>\\$1 .nr kt*pos -\\n[PD]
.    ie \\n[kt*j]>\\$1&(\\n[kt*pos]<=\\n[.v]) \{\
.      nr kt*split \\n[kt*j]
.      nr kt*carried \\n[kt*len]
.    \}
.    el \{\
.      nr kt*fit \\n[kt*pos]+\\n[.v]-1/\\n[.v]*\\n[.v]
.      ie \\n[kt*len]>\\n[kt*fit] \{\
.        nr kt*split \\n[kt*j]
.        nr kt*placed \\n[kt*fit]
.        nr kt*carried \\n[kt*len]-\\n[kt*fit]
.      \}
.      el .nr kt*pos -\\n[kt*len]
.    \}
.  \}
.  nr kt*j +1
.\}
.nr kt*own \\n[kt*h\\$1]-\\n[PD]
.nr kt*move 0
.nr kt*adjust 0
.if \\n[kt*split]=\\$1 \{\
.  nr kt*short \\n[kt*three]-\\n[kt*carried]
.  nr kt*widow \\n[kt*two]-\\n[kt*own]+\\n[kt*placed]
.  if \\n[kt*widow]>\\n[kt*short] .nr kt*short \\n[kt*widow]
.  ie \\n[kt*placed]<\\n[kt*two] .nr kt*move 1
.  el .if \\n[kt*short]>0 \{\
.    nr kt*adjust 1
.    nr kt*left \\n[kt*placed]-\\n[kt*short]
.  \}
.\}
.if \\n[kt*split]>\\$1 .if \\n[kt*carried]<\\n[kt*three] .if \\n[kt*after]<\\n[kt*three] \{\
.  nr kt*adjust 1
.  nr kt*left \\n[kt*own]-\\n[kt*three]+\\n[kt*after]
.\}
.if \\n[kt*adjust] \{\
.  ie \\n[kt*left]>=\\n[kt*two] .ch pg@bottom \\n[nl]u+\\n[kt*left]u
.  el .if \\n[kt*own]+\\n[kt*after]>=\\n[kt*three] .nr kt*move 1
.\}
.if \\n[kt*move] .if !\\$3 .ne \\n[.t]u+1u
..
)";

/** What the document head defines: a page break inside a table whose room from here on
    is less than $1, made as tbl makes its own between two rows (the box closed where the
    rows end, not drawn on down to the page's end), and called where tbl outputs a row. */
const char* const table_need_macro = R"(.de kt*table-need
.if \\n[.t]<=(\\$1) \{\
.  nr T. 1
.  T#
.  nr 3supbot 1
.  sp \\n[.t]u
.  nr 3supbot 0
.  mk #T
.\}
..
)";

/** Builds the document block by block; a blank line ends the open block. */
class Writer
{
public:
    explicit Writer (const juce::String& language) : _language (language)
    {
        _out << ".\\\" Typeset by kettrima_factory_content from the manual's Markdown source.\n";
        // German hyphenates by the rules in use since 1996 ("ers-te", not "er-ste").
        // An English word the German text uses is not split by German rules ("Lay-er").
        if (language == "de")
            _out << ".mso den.tmac\n.hw Layer Layern Layers\n";
        _out << ".ds FAM H\n.nr PS 10\n.nr VS 13\n.nr PD 0.5v\n.nr LL " << line_length_inches << "i\n";
        // A heading stands with two lines of what follows it.
        _out << ".nr HORPHANS 2\n" << carry_macro << table_need_macro;
    }

    void line (const juce::String& raw)
    {
        const auto text = raw.trimEnd().replace ("\t", " ");
        if (text.trim().isEmpty())
        {
            _close();
            return;
        }

        juce::String number, rest;
        if (text.startsWith ("# ") && _title.isEmpty())
            _start_title (text.substring (2).trim());
        else if (text.startsWith ("## "))
            _heading (1, text.substring (3).trim());
        else if (text.startsWith ("### "))
            _heading (2, text.substring (4).trim());
        else if (text.startsWithChar ('|'))
            _table_row (text);
        else if (text.startsWith ("- "))
            _item ("\\(bu", 2, text.substring (2).trim());
        else if (numbered_item (text, number, rest) && _may_start_numbered_item (number))
            _item (number, 3, rest);
        else
            _running_text (text.trim());
    }

    juce::String finish()
    {
        _close();
        _end_list();
        _flush_kept();
        return _out;
    }

private:
    enum class Block
    {
        none,
        running,
        table
    };

    /** A paragraph or a list item: the macro that begins it and its text. */
    struct Unit
    {
        juce::String macro;
        juce::String text;
    };

    /** Inside a paragraph a line such as "127. The first ..." goes on with it: only the
        first item of a list interrupts a paragraph. */
    bool _may_start_numbered_item (const juce::String& number) const
    {
        return _block == Block::none || _list || number == "1.";
    }

    void _close()
    {
        if (_block == Block::running)
        {
            auto text = MarkdownToMs::text_line (_text, _language);
            // A name of half a line or more leaves the line before it short, and set
            // justified, that line's spaces would gape: such a block is set ragged.
            if (longest_code_span (_text) >= ragged_code_span)
                text = ".ad l\n" + text + "\n.br\n.ad b";
            const Unit unit { _macro, text };
            if (_list)
            {
                _list_units.push_back (unit);
            }
            else
            {
                _end_list();
                // A paragraph that leads in to what follows ("... these are its entries:")
                // stays with it.
                if (_text.trimEnd().endsWithChar (':'))
                    _keep (unit.macro + unit.text + "\n", unit.macro + unit.text + "\n");
                else
                    _write_units ({ unit });
            }
        }
        else if (_block == Block::table)
        {
            _end_list();
            _write_table();
        }
        _block = Block::none;
        _text = {};
        _rows.clear();
    }

    void _start_title (const juce::String& title)
    {
        _close();
        _end_list();
        _flush_kept();
        _title = title;
        _out << ".pdfinfo /Title \"" << MarkdownToMs::outline_text (title) << "\"\n";
        _out << ".ds LH " << plain (title) << "\n.ds CH\n.ds RH \\\\n(PN\n";
        _out << ".TL\n" << MarkdownToMs::text_line (title, _language) << "\n";
        _cover_open = true;
    }

    void _heading (int level, const juce::String& text)
    {
        _close();
        _end_list();
        juce::String number;
        if (level == 1)
        {
            ++_sections;
            _sub_sections = 0;
            number = juce::String (_sections) + ".";
        }
        else
        {
            ++_sub_sections;
            number = juce::String (_sections) + "." + juce::String (_sub_sections);
        }
        _list = false;
        // A heading stays with what follows it, with a sub-section's heading and what
        // follows that too. Its height is set with ms's unnumbered heading, of the same
        // spacing, so that the section's number is counted once.
        const auto heading = MarkdownToMs::text_line (text, _language) + "\n";
        _keep (".NH " + juce::String (level) + "\n" + heading + ".pdfbookmark " + juce::String (level) + " \"" + number + " "
                   + MarkdownToMs::outline_text (text) + "\"\n",
               ".SH\n" + heading);
    }

    void _item (const juce::String& mark, int indent, const juce::String& text)
    {
        _close();
        _macro = ".IP \"" + mark + "\" " + juce::String (indent) + "\n";
        _block = Block::running;
        _list = true;
        _text = text;
    }

    /** A paragraph's first line, or a further line of the open paragraph or item: the
        lines are joined first, so that a mark may span two of them. */
    void _running_text (const juce::String& text)
    {
        if (_block == Block::table)
            _close();
        if (_block == Block::none)
        {
            _list = false;
            _macro = ".LP\n";
            _block = Block::running;
            _text = text;
            return;
        }
        _text << " " << text;
    }

    void _table_row (const juce::String& text)
    {
        if (_block != Block::table)
            _close();
        _block = Block::table;
        _list = false;
        _rows.add (text);
    }

    /** What must share a page with the block that follows it. */
    void _keep (const juce::String& output, const juce::String& probe)
    {
        if (_cover_open)
        {
            _out << output;
            _cover_open = false;
            return;
        }
        _kept << output;
        _kept_probe << probe;
    }

    void _flush_kept()
    {
        _out << _kept;
        _kept = {};
        _kept_probe = {};
    }

    void _end_list()
    {
        if (_list_units.empty())
            return;
        const auto units = std::move (_list_units);
        _list_units.clear();
        _write_units (units);
    }

    /** Sets `ms` into a diversion that is dropped and keeps its height in `reg`. */
    void _write_probe (const juce::String& reg, const juce::String& ms)
    {
        _out << ".br\n.di kt*probe\n" << ms << ".br\n.di\n.nr " << reg << " \\n[dn]u\n.rm kt*probe\n";
    }

    /** A paragraph, or a list's items: each block's height is set first, unseen, and the
        blocks kept before the first need the room of its first lines, or of the whole
        block when it is too short to be split. */
    void _write_units (const std::vector<Unit>& units)
    {
        if (_cover_open)
        {
            for (const auto& unit : units)
                _out << unit.macro << unit.text << "\n";
            _cover_open = false;
            return;
        }
        const int n = (int) units.size();
        for (int i = 0; i < n; ++i)
            _write_probe ("kt*h" + juce::String (i), units[(size_t) i].macro + units[(size_t) i].text + "\n");

        const bool kept = _kept.isNotEmpty();
        if (kept)
        {
            _write_probe ("kt*kept", _kept_probe);
            // ms's need units are lines: every term here names its unit.
            _out << ".nr kt*lines \\n[kt*h0]-\\n[PD]\n.nr kt*four 4*\\n[.v]\n"
                    ".ie \\n[kt*lines]>\\n[kt*four] .ne \\n[kt*kept]u+\\n[PD]u+2v\n"
                    ".el .ne \\n[kt*kept]u+\\n[kt*h0]u\n";
            _flush_kept();
        }
        for (int i = 0; i < n; ++i)
            _out << units[(size_t) i].macro << ".kt*carry " << i << " " << n << " " << (i == 0 && kept ? 1 : 0) << "\n"
                 << units[(size_t) i].text << "\n";
    }

    void _write_table()
    {
        // Header, dashes, body: anything shorter stays text.
        if (_rows.size() < 3)
        {
            _flush_kept();
            for (const auto& row : _rows)
                _out << MarkdownToMs::text_line (row, _language) << "\n";
            return;
        }
        const auto header = table_cells (_rows[0]);
        const auto dashes = table_cells (_rows[1]);
        const int columns = header.size();

        int total = 0;
        for (int c = 0; c < columns; ++c)
            total += juce::jmax (1, dashes[c].length());
        const double usable = line_length_inches - column_gap_inches * columns;
        juce::StringArray widths;
        for (int c = 0; c < columns; ++c)
            widths.add ("w(" + juce::String (usable * juce::jmax (1, dashes[c].length()) / total, 2) + "i)");

        juce::StringArray head_format, body_format;
        for (const auto& width : widths)
        {
            head_format.add ("lb" + width);
            body_format.add ("l" + width);
        }
        const auto head_line = head_format.joinIntoString (" ");
        const auto body_line = body_format.joinIntoString (" ");

        // The header never stands alone at a page's foot: with what is kept before it,
        // it needs the room of its first rows, or of the whole table when that is short.
        // A longer table also keeps its last rows together.
        const int body_rows = _rows.size() - 2;
        const bool long_table = body_rows > rows_kept_whole;
        const int head_rows = long_table ? rows_kept_together : body_rows;
        if (_cover_open)
            _out << ".LP\n";
        _cover_open = false;
        // Narrow columns read better ragged than stretched to their width.
        _out << ".na\n";
        // ms puts its display space before and after a table; the table itself is
        // preceded by it once, the rows of its end not at all.
        _write_probe (head_need, _kept_probe + _table_text (head_line + "\n" + body_line, 2, 2 + head_rows, true));
        _out << ".nr " << head_need << " -\\n[DD]u\n";
        if (long_table)
        {
            _write_probe (tail_need, _table_text (body_line, _rows.size() - rows_kept_together, _rows.size(), false));
            _out << ".nr " << tail_need << " -(2*\\n[DD]u)\n";
        }

        _out << ".ne \\n[" << head_need << "]u\n";
        _flush_kept();
        _out << ".TS H\nallbox;\n" << head_line << "\n" << body_line << ".\n" << _row_text (header, columns) << ".TH\n";
        for (int r = 2; r < _rows.size(); ++r)
        {
            // tbl sets each row into a diversion before it outputs it: the need is
            // written into it, to be met where the row is output.
            if (long_table && r == _rows.size() - rows_kept_together)
                _out << ".ie '\\n[.z]'' .kt*table-need \\n[" << tail_need << "]u\n.el \\!.kt*table-need \\n[" << tail_need
                     << "]u\n";
            _out << _row_text (table_cells (_rows[r]), columns);
        }
        _out << ".TE\n.ad b\n";
    }

    /** A table of the body rows [first, end) of the open table, after its header when
        `with_header`. */
    juce::String _table_text (const juce::String& format, int first, int end, bool with_header) const
    {
        const int columns = table_cells (_rows[0]).size();
        juce::String table = ".TS\nallbox;\n" + format + ".\n";
        if (with_header)
            table << _row_text (table_cells (_rows[0]), columns);
        for (int r = first; r < end; ++r)
            table << _row_text (table_cells (_rows[r]), columns);
        return table + ".TE\n";
    }

    static constexpr const char* head_need = "kt*head-need";
    static constexpr const char* tail_need = "kt*tail-need";

    /** Each cell a text block, so that long cells wrap inside their column. */
    juce::String _row_text (const juce::StringArray& cells, int columns) const
    {
        juce::String row;
        for (int c = 0; c < columns; ++c)
            row << (c > 0 ? "\t" : "") << "T{\n" << MarkdownToMs::text_line (cells[c], _language) << "\nT}";
        return row + "\n";
    }

    const juce::String _language;
    juce::String _out;
    juce::String _title;
    Block _block = Block::none;
    /** The open block, or the last one before blank lines, is a list item. */
    bool _list = false;
    /** ms has not yet begun its first page, or has not ended the title: the next
        paragraph, heading or table does that, and must not be set into a diversion
        first. */
    bool _cover_open = true;
    /** The macro that begins the open paragraph or item. */
    juce::String _macro;
    juce::String _text;
    juce::StringArray _rows;
    /** The items of the open list, written when it ends. */
    std::vector<Unit> _list_units;
    /** What is kept with the next block, as it is output and as its height is set. */
    juce::String _kept;
    juce::String _kept_probe;
    int _sections = 0;
    int _sub_sections = 0;
};
} // namespace

juce::String MarkdownToMs::convert (const juce::String& markdown, const juce::String& language)
{
    Writer writer (language);
    juce::StringArray lines;
    lines.addLines (markdown);
    for (const auto& line : lines)
        writer.line (line);
    return writer.finish();
}

juce::String MarkdownToMs::text_line (const juce::String& text, const juce::String& language)
{
    const auto line = with_inline_marks (text.trim(), language);
    // A line beginning with a dot or an apostrophe would be a request.
    return line.startsWithChar ('.') || line.startsWithChar ('\'') ? "\\&" + line : line;
}

juce::String MarkdownToMs::outline_text (const juce::String& text)
{
    juce::String out;
    for (auto c : text)
    {
        // Quotes would end the request's argument; the rest are marks or need escapes.
        if (c == '"' || c == '(' || c == ')' || c == '\\' || c == '*' || c == '`')
            continue;
        if (c >= 0x20 && c < 0x7f)
            out << juce::String::charToString (c);
        else if (c >= 0xa0 && c <= 0xff)
            out << "\\e" << juce::String ((int) (c >> 6)) << juce::String ((int) ((c >> 3) & 7)) << juce::String ((int) (c & 7));
    }
    return out;
}
} // namespace ormo::factory
