#include "MarkdownToMs.h"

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

/** Builds the document block by block; a blank line ends the open block. */
class Writer
{
public:
    explicit Writer (const juce::String& language) : _language (language)
    {
        _out << ".\\\" Typeset by kettrima_factory_content from the manual's Markdown source.\n";
        // German hyphenates by the rules in use since 1996 ("ers-te", not "er-ste").
        if (language == "de")
            _out << ".mso den.tmac\n";
        _out << ".ds FAM H\n.nr PS 10\n.nr VS 13\n.nr PD 0.5v\n.nr LL " << line_length_inches << "i\n";
        // No paragraph's first line alone at a page's foot, and a heading with two lines
        // of what follows it.
        _out << ".nr PORPHANS 2\n.nr HORPHANS 2\n";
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
        return _out;
    }

private:
    enum class Block
    {
        none,
        running,
        table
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
            _out << MarkdownToMs::text_line (_text, _language) << "\n";
        else if (_block == Block::table)
            _write_table();
        _block = Block::none;
        _text = {};
        _rows.clear();
    }

    void _start_title (const juce::String& title)
    {
        _close();
        _title = title;
        _out << ".pdfinfo /Title \"" << MarkdownToMs::outline_text (title) << "\"\n";
        _out << ".ds LH " << plain (title) << "\n.ds CH\n.ds RH \\\\n(PN\n";
        _out << ".TL\n" << MarkdownToMs::text_line (title, _language) << "\n";
        _started = true;
    }

    void _heading (int level, const juce::String& text)
    {
        _close();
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
        _started = true;
        _out << ".NH " << level << "\n" << MarkdownToMs::text_line (text, _language) << "\n";
        _out << ".pdfbookmark " << level << " \"" << number << " " << MarkdownToMs::outline_text (text) << "\"\n";
    }

    void _item (const juce::String& mark, int indent, const juce::String& text)
    {
        _close();
        _out << ".IP \"" << mark << "\" " << indent << "\n";
        _started = true;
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
            _started = true;
            _out << ".LP\n";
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

    void _write_table()
    {
        // Header, dashes, body: anything shorter stays text.
        if (_rows.size() < 3)
        {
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

        // The header never stands alone at a page's foot: it needs the room of its first
        // rows, or of the whole table when that is short. A longer table also keeps its
        // last rows together. Their height is known only once they are set, so they are
        // set first into a diversion that is never output.
        const int body_rows = _rows.size() - 2;
        const bool long_table = body_rows > rows_kept_whole;
        const int head_rows = long_table ? rows_kept_together : body_rows;
        // Narrow columns read better ragged than stretched to their width. ms starts its
        // first page with the first paragraph, and a table before any would start it
        // inside the diversion.
        if (! _started)
            _out << ".LP\n";
        _started = true;
        _out << ".na\n";
        _write_probe (head_need, head_line + "\n" + body_line, 2, 2 + head_rows, true);
        if (long_table)
            _write_probe (tail_need, body_line, _rows.size() - rows_kept_together, _rows.size(), false);

        _out << ".ne \\n[" << head_need << "]u\n";
        _out << ".TS H\nallbox;\n" << head_line << "\n" << body_line << ".\n";
        _write_row (header, columns);
        _out << ".TH\n";
        for (int r = 2; r < _rows.size(); ++r)
        {
            // tbl sets each row into a diversion before it outputs it: the need is
            // written into it, to be met where the row is output.
            if (long_table && r == _rows.size() - rows_kept_together)
                _out << ".ie '\\n[.z]'' .ne \\n[" << tail_need << "]u\n.el \\!.ne \\n[" << tail_need << "]u\n";
            _write_row (table_cells (_rows[r]), columns);
        }
        _out << ".TE\n.ad b\n";
    }

    /** Sets the body rows [first, end) of the open table, after its header when
        `with_header`, into a diversion that is dropped, and keeps in the register
        `need` the height they take on a page. */
    void _write_probe (const char* need, const juce::String& format, int first, int end, bool with_header)
    {
        const int columns = table_cells (_rows[0]).size();
        _out << ".br\n.di kt*probe\n.TS\nallbox;\n" << format << ".\n";
        if (with_header)
            _write_row (table_cells (_rows[0]), columns);
        for (int r = first; r < end; ++r)
            _write_row (table_cells (_rows[r]), columns);
        // ms puts its display space before and after a table; the table itself is
        // preceded by it once, the rows of its end not at all.
        _out << ".TE\n.di\n.nr " << need << " \\n[dn]u-\\n[DD]u" << (with_header ? "" : "-\\n[DD]u") << "\n.rm kt*probe\n";
    }

    static constexpr const char* head_need = "kt*head-need";
    static constexpr const char* tail_need = "kt*tail-need";

    /** Each cell a text block, so that long cells wrap inside their column. */
    void _write_row (const juce::StringArray& cells, int columns)
    {
        for (int c = 0; c < columns; ++c)
            _out << (c > 0 ? "\t" : "") << "T{\n" << MarkdownToMs::text_line (cells[c], _language) << "\nT}";
        _out << "\n";
    }

    const juce::String _language;
    juce::String _out;
    juce::String _title;
    Block _block = Block::none;
    /** The open block, or the last one before blank lines, is a list item. */
    bool _list = false;
    /** ms has begun its first page: a title, heading, paragraph or table came. */
    bool _started = false;
    juce::String _text;
    juce::StringArray _rows;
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
