/*
 * Checks the text forms of IPv4 addresses against Python's ipaddress module, and the host and port
 * splitting against a fixed table. The parsing tests write their texts to a temporary file, let
 * one Python run judge them all, and compare answer by answer with IsDottedQuad and
 * ParseDottedQuad. Formatting goes the other way: numbers go to Python and the two whole outputs
 * are compared. The last test needs no connection, as it sets a socket's peer fields by hand.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Sockets/AddressText.h"
#include "Vorlik/Network/Sockets/CTCPSocket.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

namespace {

// Python's ipaddress judges each line: the address as a number, or "-" when
// it is no IPv4 address.
const char* const kJudge = R"(
import ipaddress, sys
out = []
for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    try:
        out.append(str(int(ipaddress.IPv4Address(line))))
    except ValueError:
        out.append('-')
print('\n'.join(out))
)";

std::string Utf8(const vCString& text)
{
    char out[256];
    text.ToUtf8(out, sizeof out);
    return out;
}

std::vector<std::string> JudgeWithPython(const std::vector<std::string>& texts)
{
    // A text must hold no line break, since each one becomes a line of the file. An empty text is
    // still a line of its own, and the script's [:-1] drops only the empty piece after the last
    // break, so answers stay in step with the texts.
    TempFolder folder;
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    std::string path = folder.Write("texts.txt", all);
    std::string output = RunPythonCode(kJudge, { path });
    std::vector<std::string> answers;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        answers.push_back(line);
    return answers;
}

void ExpectAgreement(const std::vector<std::string>& texts)
{
    std::vector<std::string> judged = JudgeWithPython(texts);
    // The count is checked first because the loop indexes both lists; a Python run that failed or
    // printed too little stops here.
    ASSERT_EQ(judged.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        vCString text(texts[i].c_str());
        bool quad = judged[i] != "-";
        ASSERT_EQ(IsDottedQuad(text), quad) << '"' << texts[i] << '"';
        u32 expected = quad ? u32(std::stoul(judged[i])) : 0;
        ASSERT_EQ(ParseDottedQuad(text), expected) << '"' << texts[i] << '"';
    }
}

}

TEST(AddressText, DottedQuadsAgreeWithPythonOnChosenTexts)
{
    ExpectAgreement({ "1.2.3.4", "127.0.0.1", "0.0.0.0", "255.255.255.255", "10.0.0.256", "10.0.0", "10.0.0.7.",
        "10.0.0.7.8", ".1.2.3", "1..2.3", "01.2.3.4", "1.2.3.00", "1.2.3.0", "-1.2.3.4", "1.2.3.4 ", " 1.2.3.4",
        "1.2.3.x", "256.1.1.1", "1000.1.1.1", "0001.1.1.1", "1.2.3.255", "", ".", "1.2.3.4:80", "9.99.199.249" });
}

TEST(AddressText, DottedQuadsAgreeWithPythonOnRandomTexts)
{
    // Texts over the characters that matter, most of them near the shape of
    // an address so that both answers come up often.
    const std::string alphabet = "0123456789.-x ";
    // The fixed seed, with plain remainders in place of library distributions, gives the same
    // texts on every run, so a failure can be repeated.
    std::mt19937 random(20261214);
    std::vector<std::string> texts;
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        // parts runs from 0 to 5 and the loop goes round once more than that, giving one to six
        // groups; 3 gives the four of a real address.
        int parts = int(random() % 6);
        for (int p = 0; p <= parts; ++p) {
            if (p > 0)
                text += random() % 10 == 0 ? alphabet[random() % alphabet.size()] : '.';
            // Zero to four digits, so empty groups, leading zeros and values over 255 all come up.
            int digits = int(random() % 5);
            for (int d = 0; d < digits; ++d)
                text += random() % 12 == 0 ? alphabet[random() % alphabet.size()] : char('0' + random() % 10);
        }
        texts.push_back(text);
    }
    ExpectAgreement(texts);
}

TEST(AddressText, FormatsQuadsAsPythonDoes)
{
    std::mt19937 random(7);
    std::vector<u32> addresses = { 0x0A000002, 0, 0xFFFFFFFF, 0x7F000001, 0x01020304 };
    for (int i = 0; i < 2000; ++i)
        addresses.push_back(u32(random()));
    std::string numbers;
    for (u32 a : addresses)
        numbers += std::to_string(a) + "\n";
    TempFolder folder;
    std::string path = folder.Write("numbers.txt", numbers);
    std::string expected = RunPythonCode(
        "import ipaddress, sys\n"
        "print('\\n'.join(str(ipaddress.IPv4Address(int(n))) for n in open(sys.argv[1]).read().split()))",
        { path });
    std::string formatted;
    for (u32 a : addresses) {
        vCString text;
        FormatDottedQuad(text, a);
        // A line break follows every address, the last included, to match the one that Python's
        // print adds at the end.
        formatted += Utf8(text) + "\n";
    }
    EXPECT_EQ(formatted, expected);
    vCString text;
    FormatDottedQuad(text, 0x0A000002);
    EXPECT_EQ(Utf8(text), "10.0.0.2");
    EXPECT_EQ(ParseDottedQuad(vCString("1.2.3.4")), 0x01020304u);
}

TEST(AddressText, SplitsHostAndPort)
{
    struct Case {
        const char* text;
        eResult result;
        const char* host;
        u16 port;
    };
    // 65535 is the largest port taken and 0 is refused when written out, though a missing port is
    // reported as 0. 4294967376 is 2^32 + 80, which would pass for port 80 if the number wrapped
    // at 32 bits.
    const Case cases[] = {
        { "host", eSuccess, "host", 0 },
        { "host:8080", eSuccess, "host", 8080 },
        { "host:", eSuccess, "host", 0 },
        { "host:65535", eSuccess, "host", 65535 },
        { "host:1", eSuccess, "host", 1 },
        { "127.0.0.1:52990", eSuccess, "127.0.0.1", 52990 },
        { "host:99999", eBadParameter, "", 0 },
        { "host:65536", eBadParameter, "", 0 },
        { "host:0", eBadParameter, "", 0 },
        { "host:-1", eBadParameter, "", 0 },
        { "host:80x", eBadParameter, "", 0 },
        { "host:4294967376", eBadParameter, "", 0 },
    };
    for (const Case& c : cases) {
        // Neither marker is a value that a case expects, so a refused text that still wrote to
        // host or port would show.
        vCString host("untouched");
        u16 port = 7;
        eResult result = SplitHostPort(vCString(c.text), host, port);
        EXPECT_EQ(result, c.result) << c.text;
        if (c.result == eSuccess) {
            EXPECT_EQ(Utf8(host), c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_EQ(Utf8(host), "untouched") << c.text;
            EXPECT_EQ(port, 7) << c.text;
        }
    }
}

TEST(AddressText, FormatsASocketsPeerAndLooksUpOnlyQuads)
{
    CTCPSocket socket;
    socket.remoteAddress = 0x7F000001;
    socket.remotePort = 52990;
    vCString text;
    FormatAddressPort(text, socket);
    EXPECT_EQ(Utf8(text), "127.0.0.1:52990");

    u32 address = 0;
    EXPECT_EQ(LookUpHostAddress(vCString("127.0.0.2"), address), 0u);
    EXPECT_EQ(address, 0x7F000002u);
    // A name that is no dotted quad answers 1 and must leave the 5 in place.
    address = 5;
    EXPECT_EQ(LookUpHostAddress(vCString("localhost"), address), 1u);
    EXPECT_EQ(address, 5u);
}
