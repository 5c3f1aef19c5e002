#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"

namespace vrc {

// The source format is line oriented: one statement a line, a keyword first,
// then its arguments. A statement whose line ends with "{" owns the
// statements up to the matching "}" on a line of its own. "#" outside quotes
// starts a comment; a line ending in "\" goes on on the next line. Quoted
// texts that follow each other make one text.

enum class TokenKind {
    Word,   // a bare name: letters, digits, "_", ".", "-", ":" (not first)
    Number, // starts with a digit, or a sign and a digit; read by its user
    Text,   // a quoted text, escapes resolved, held as UTF-16
};

struct Token {
    TokenKind kind { TokenKind::Word };
    std::string spelling;  // the source bytes of a word or number
    std::u16string text;   // the value of a quoted text
    SourceLocation where;
};

struct Statement {
    SourceLocation where;
    std::string keyword;
    std::vector<Token> arguments;
    bool hasBlock { false };
    std::vector<Statement> block;
};

// Parses one source file. Errors go to diagnostics; the statements that
// parsed are returned either way.
std::vector<Statement> ParseSource(const std::string& fileName, std::string_view text, Diagnostics& diagnostics);

}
