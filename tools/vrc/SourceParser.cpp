/*
 * Turns source text into a tree of statements in two passes. Lexer walks the bytes once and
 * produces a flat list of tokens, braces and statement ends; Parser then walks that list and nests
 * blocks by recursion between Block and OneStatement. Both keep a single position that only moves
 * forward. Errors go to the shared Diagnostics and reading goes on after them, so one run can
 * report several mistakes and the result may be incomplete. Words and numbers keep their spelling;
 * a number's value is left to its user.
 */
#include "Source.h"

#include <cstdint>
#include <cstdio>

#include "Utf.h"

namespace vrc {

namespace {

enum class Piece { Token, OpenBlock, CloseBlock, EndOfStatement };

struct Lexeme {
    Piece piece { Piece::Token };
    Token token;
};

bool IsWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsWordPart(char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number runs on over letters, dots and signs, so 0xFF, 1.5e+3 and also 12abc are each one
// token. Judging the spelling is left to the reader of the token, as ReadFiniteFloat does.
bool IsNumberPart(char c)
{
    return IsWordPart(c) || c == '+';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits a file into tokens and statement ends. Line ends end statements
// except after a continuation "\"; "{" and "}" are separate pieces.
class Lexer {
public:
    // text is only viewed, so it must outlive the lexer; the spellings and texts in the lexemes
    // are copies.
    Lexer(const std::string& fileName, std::string_view text, Diagnostics& diagnostics)
        : m_text(text)
        , m_diagnostics(diagnostics)
    {
        m_where.file = fileName;
        m_where.line = 1;
        m_where.column = 1;
    }

    // Every branch moves m_pos by at least one byte, which is what ends the loop. The list is
    // moved out at the end, so a lexer is run once.
    std::vector<Lexeme> Run()
    {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            // Only blanks may stand between a continuation and the text that is to be joined; a
            // word or an empty line in between makes the next text a separate token.
            if (m_joinText && c != ' ' && c != '\t' && c != '\r' && c != '"')
                m_joinText = false;
            if (c == '\n') {
                EndStatement();
                Advance();
            } else if (c == ' ' || c == '\t' || c == '\r') {
                Advance();
            } else if (c == '#') {
                SkipComment();
            } else if (c == '\\') {
                Continuation();
            } else if (c == '{' || c == '}') {
                Lexeme lexeme;
                lexeme.piece = c == '{' ? Piece::OpenBlock : Piece::CloseBlock;
                lexeme.token.where = m_where;
                m_out.push_back(lexeme);
                Advance();
            } else if (c == '"') {
                QuotedText();
            } else if (IsDigit(c) || ((c == '-' || c == '+') && m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]))) {
                Bare(TokenKind::Number);
            } else if (IsWordStart(c)) {
                Bare(TokenKind::Word);
            } else {
                Fail(m_where, "unexpected character '" + Printable(c) + "'");
                Advance();
            }
        }
        // The last line may lack a line end; this closes its statement for the parser.
        EndStatement();
        return std::move(m_out);
    }

private:
    static std::string Printable(char c)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            return std::string(1, c);
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\x%02X", unsigned(u));
        return buffer;
    }

    // m_pos must be inside the text. All movement of the lexer goes through here, which keeps
    // m_where in step with m_pos.
    void Advance()
    {
        if (m_text[m_pos] == '\n') {
            ++m_where.line;
            m_where.column = 1;
        } else {
            // Columns count characters, not bytes: continuation bytes of a
            // UTF-8 sequence do not move the column.
            if ((static_cast<unsigned char>(m_text[m_pos]) & 0xC0) != 0x80)
                ++m_where.column;
        }
        ++m_pos;
    }

    void Fail(const SourceLocation& where, const std::string& text) { m_diagnostics.Error(where, text); }

    void EndStatement()
    {
        // Blank and comment lines add no piece, so two statement ends never follow each other and
        // the list never begins with one.
        if (!m_out.empty() && m_out.back().piece != Piece::EndOfStatement) {
            Lexeme lexeme;
            lexeme.piece = Piece::EndOfStatement;
            lexeme.token.where = m_where;
            m_out.push_back(lexeme);
        }
    }

    void SkipComment()
    {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
            Advance();
    }

    // A "\" must be the last thing on its line, a comment aside.
    void Continuation()
    {
        SourceLocation at = m_where;
        Advance();
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r'))
            Advance();
        if (m_pos < m_text.size() && m_text[m_pos] == '#')
            SkipComment();
        if (m_pos < m_text.size() && m_text[m_pos] != '\n') {
            Fail(at, "\"\\\" continues a statement only at the end of a line");
            return;
        }
        // Consuming the line end here keeps Run from seeing it and ending the statement.
        if (m_pos < m_text.size())
            Advance();
        m_joinText = !m_out.empty() && m_out.back().piece == Piece::Token && m_out.back().token.kind == TokenKind::Text;
    }

    void Bare(TokenKind kind)
    {
        Lexeme lexeme;
        lexeme.token.kind = kind;
        lexeme.token.where = m_where;
        size_t start = m_pos;
        Advance();
        while (m_pos < m_text.size() && (kind == TokenKind::Number ? IsNumberPart(m_text[m_pos]) : IsWordPart(m_text[m_pos])))
            Advance();
        lexeme.token.spelling = std::string(m_text.substr(start, m_pos - start));
        m_out.push_back(lexeme);
    }

    // Appends the UTF-8 bytes from start to the current position.
    bool FlushRun(size_t start, std::u16string& out, const SourceLocation& where)
    {
        size_t bad = 0;
        if (!AppendUtf8AsUtf16(m_text.substr(start, m_pos - start), out, bad)) {
            Fail(where, "text is not valid UTF-8");
            return false;
        }
        return true;
    }

    // Plain characters are gathered as runs: run marks the first byte not yet converted, and
    // FlushRun converts from there up to m_pos before each escape and at the closing quote. For
    // "a\tb" that is a, then the tab from Escape, then b.
    void QuotedText()
    {
        SourceLocation where = m_where;
        std::u16string value;
        bool ok = true;
        Advance();
        size_t run = m_pos;
        for (;;) {
            // The line end is left unread so that Run still ends the statement there.
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n') {
                Fail(where, "text has no closing quote on its line");
                return;
            }
            char c = m_text[m_pos];
            if (c == '"') {
                // The call stands before "&& ok" so that it runs even after an earlier failure,
                // and later errors in the same text are reported as well.
                ok = FlushRun(run, value, where) && ok;
                Advance();
                break;
            }
            if (c != '\\') {
                Advance();
                continue;
            }
            ok = FlushRun(run, value, where) && ok;
            SourceLocation escapeAt = m_where;
            Advance();
            ok = Escape(escapeAt, value) && ok;
            run = m_pos;
        }
        // A faulty text adds no token, and no characters to a text it would have joined; its error
        // is already reported.
        if (!ok)
            return;
        // A text that ends a continued line and the text that opens the next
        // one are one text, so a long text can be written over several lines.
        if (m_joinText) {
            m_joinText = false;
            m_out.back().token.text += value;
            return;
        }
        Lexeme lexeme;
        lexeme.token.kind = TokenKind::Text;
        lexeme.token.where = where;
        lexeme.token.text = std::move(value);
        m_out.push_back(lexeme);
    }

    // Called with m_pos just after the backslash; at is the place of the backslash, which the
    // errors name. A line end is not consumed, so QuotedText then also reports the missing quote.
    bool Escape(const SourceLocation& at, std::u16string& value)
    {
        if (m_pos >= m_text.size() || m_text[m_pos] == '\n') {
            Fail(at, "escape at the end of a line");
            return false;
        }
        char c = m_text[m_pos];
        Advance();
        switch (c) {
        case '"': value.push_back(u'"'); return true;
        case '\\': value.push_back(u'\\'); return true;
        case 'n': value.push_back(u'\n'); return true;
        case 'r': value.push_back(u'\r'); return true;
        case 't': value.push_back(u'\t'); return true;
        case '0': value.push_back(u'\0'); return true;
        case 'u': return UnicodeEscape(at, value);
        default:
            Fail(at, std::string("unknown escape \"\\") + Printable(c) + "\"");
            return false;
        }
    }

    // \u{X...}: one to six hex digits, any code unit but a lone surrogate,
    // or any code point.
    bool UnicodeEscape(const SourceLocation& at, std::u16string& value)
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != '{') {
            Fail(at, "\"\\u\" is written \\u{hex digits}");
            return false;
        }
        Advance();
        uint32_t codePoint = 0;
        int digits = 0;
        // The loop stops at the seventh digit, so codePoint holds at most 28 bits and cannot
        // overflow.
        while (m_pos < m_text.size() && HexValue(m_text[m_pos]) >= 0) {
            codePoint = codePoint * 16 + uint32_t(HexValue(m_text[m_pos]));
            ++digits;
            Advance();
            if (digits > 6)
                break;
        }
        if (digits == 0 || digits > 6 || m_pos >= m_text.size() || m_text[m_pos] != '}') {
            Fail(at, "\"\\u\" is written \\u{hex digits}");
            return false;
        }
        Advance();
        if (!AppendCodePoint(char32_t(codePoint), value)) {
            Fail(at, "\\u{} names no Unicode character");
            return false;
        }
        return true;
    }

    std::string_view m_text;
    Diagnostics& m_diagnostics;
    size_t m_pos { 0 };
    SourceLocation m_where;
    std::vector<Lexeme> m_out;
    bool m_joinText { false };
};

// Turns the pieces into statements and blocks.
class Parser {
public:
    Parser(std::vector<Lexeme> lexemes, Diagnostics& diagnostics, const std::string& fileName)
        : m_lexemes(std::move(lexemes))
        , m_diagnostics(diagnostics)
        , m_fileName(fileName)
    {
    }

    std::vector<Statement> Run()
    {
        std::vector<Statement> top = Block(nullptr);
        return top;
    }

private:
    bool AtEnd() const { return m_pos >= m_lexemes.size(); }

    // Reads statements up to the "}" that closes the block opened by owner,
    // or to the end of the file at the top level.
    std::vector<Statement> Block(const Statement* owner)
    {
        std::vector<Statement> statements;
        while (!AtEnd()) {
            const Lexeme& first = m_lexemes[m_pos];
            if (first.piece == Piece::EndOfStatement) {
                ++m_pos;
                continue;
            }
            if (first.piece == Piece::CloseBlock) {
                if (!owner) {
                    m_diagnostics.Error(first.token.where, "\"}\" without a block to close");
                    SkipStatement();
                    continue;
                }
                ++m_pos;
                // The block counts as closed even if something follows the brace; the rest of that
                // line is reported and skipped.
                ExpectEndOfStatement("\"}\" stands on a line of its own");
                return statements;
            }
            // The piece has to be tested too, because an OpenBlock lexeme carries a token of the
            // default kind Word.
            if (first.piece == Piece::OpenBlock || first.token.kind != TokenKind::Word) {
                m_diagnostics.Error(first.token.where, "a statement begins with a keyword");
                SkipStatement();
                continue;
            }
            statements.push_back(OneStatement());
        }
        if (owner)
            m_diagnostics.Error(owner->where, "block of \"" + owner->keyword + "\" is not closed with \"}\"");
        return statements;
    }

    // Called with m_pos on a keyword. It consumes the statement, its end and, after an opening
    // brace, the whole block up to the closing brace, so Block goes on with the next statement.
    Statement OneStatement()
    {
        Statement statement;
        statement.where = m_lexemes[m_pos].token.where;
        statement.keyword = m_lexemes[m_pos].token.spelling;
        ++m_pos;
        while (!AtEnd() && m_lexemes[m_pos].piece == Piece::Token) {
            statement.arguments.push_back(m_lexemes[m_pos].token);
            ++m_pos;
        }
        if (AtEnd())
            return statement;
        const Lexeme& next = m_lexemes[m_pos];
        if (next.piece == Piece::OpenBlock) {
            ++m_pos;
            if (!ExpectEndOfStatement("\"{\" ends its line"))
                return statement;
            // hasBlock tells an empty block from none, since block is empty in both cases.
            statement.hasBlock = true;
            statement.block = Block(&statement);
            return statement;
        }
        if (next.piece == Piece::CloseBlock) {
            m_diagnostics.Error(next.token.where, "\"}\" stands on a line of its own");
            SkipStatement();
            return statement;
        }
        ++m_pos; // the statement's end
        return statement;
    }

    bool ExpectEndOfStatement(const char* rule)
    {
        if (AtEnd())
            return true;
        if (m_lexemes[m_pos].piece == Piece::EndOfStatement) {
            ++m_pos;
            return true;
        }
        m_diagnostics.Error(m_lexemes[m_pos].token.where, rule);
        SkipStatement();
        return false;
    }

    // Resumes after an error by moving past the next statement end. Block calls it on a brace or
    // token, so the position always advances and its loop cannot stall.
    void SkipStatement()
    {
        while (!AtEnd() && m_lexemes[m_pos].piece != Piece::EndOfStatement)
            ++m_pos;
        if (!AtEnd())
            ++m_pos;
    }

    std::vector<Lexeme> m_lexemes;
    Diagnostics& m_diagnostics;
    std::string m_fileName;
    size_t m_pos { 0 };
};

}

// Columns are counted after the mark is removed, so the first character of the text is at column
// 1. The lexer builds its whole list before parsing begins.
std::vector<Statement> ParseSource(const std::string& fileName, std::string_view text, Diagnostics& diagnostics)
{
    // A byte-order mark some editors put at the start is not part of the text.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Lexer lexer(fileName, text, diagnostics);
    Parser parser(lexer.Run(), diagnostics, fileName);
    return parser.Run();
}

}
