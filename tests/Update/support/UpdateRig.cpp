/*
 * Records the update client's messages and builds the surroundings in which a real controller and
 * client run a check under test. The rig makes the backbone the application target and the view
 * the view target, then hands the client to the backbone. The heartbeat drives a running check,
 * and the outcome lands in the view's message list, which the counting and waiting helpers read. A
 * separate helper has Python compose the reply bytes a server can send.
 */
#include "support/UpdateRig.h"

#include <filesystem>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

using namespace update_messages;

std::string Text(const vCString& text)
{
    return Utf8Of(text);
}

u32 RecordingView::HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet)
{
    Message message;
    message.id = id;
    message.param = param;
    message.isSet = isSet;
    if ((id == kStatusLine || id == kDownloadFailedLine) && sender)
        message.text = Text(*TextOfSender(sender));
    if (id == kResults && param) {
        for (const vCString& entry : *reinterpret_cast<vCArray<vCString>*>(intptr_t(param)))
            message.results.push_back(Text(entry));
    }
    // A file without a block leaves the body empty, yet the message is still recorded and counted.
    if ((id == kFileReceived || id == kUpdaterReceived) && param) {
        auto* body = reinterpret_cast<vCMemFile*>(intptr_t(param));
        if (body->block)
            message.body.assign(reinterpret_cast<const char*>(body->block->data), size_t(body->GetDataSize()));
    }
    messages.push_back(message);
    // The callback gets the stored element itself, so a reference to it must not be kept: a later
    // push_back may move the list.
    return react ? react(messages.back()) : 0;
}

int RecordingView::Count(vMessageID id) const
{
    int count = 0;
    for (const Message& message : messages)
        count += message.id == id ? 1 : 0;
    return count;
}

RecordingView::Message RecordingView::Last(vMessageID id) const
{
    for (auto at = messages.rbegin(); at != messages.rend(); ++at) {
        if (at->id == id)
            return *at;
    }
    return Message();
}

std::vector<std::string> RecordingView::StatusTexts() const
{
    std::vector<std::string> texts;
    for (const Message& message : messages) {
        if (message.id == kStatusLine)
            texts.push_back(message.text);
    }
    return texts;
}

BundleCopy::BundleCopy()
{
    std::string resources = folder.MakeFolder("Velmora 2.app/Contents/Resources");
    for (const char* name : { "system.vrf", "system.vsf" })
        std::filesystem::copy_file(resource_files::BuiltResourcesFolder() / name, resources + "/" + name);
    SetAppFolders(Utf8String(Contents() + "/"), Utf8String(folder.Path() + "/"));
    table.reset(vCStringTable::Create(false));
    if (table)
        table->LoadFile(vCString("Resources:system.vsf"));
    app.stringTable = table.get();
}

// The table is destroyed before the app member, being declared after it, so the app's pointer to
// it is cleared first.
BundleCopy::~BundleCopy()
{
    app.stringTable = nullptr;
}

UpdateRig::UpdateRig()
    : heartbeat([this] {
        // The heartbeat is the last member declared and so the first destroyed, while the backbone
        // it captures still exists.
        if (backbone.updateRunning)
            backbone.ServiceUpdateCheck();
    })
{
    vCCmdTarget::SetAppTarget(&backbone);
    vCCmdTarget::SetViewTarget(&view);
    backbone.SetUpdateClient(&manager);
}

UpdateRig::~UpdateRig()
{
    vCCmdTarget::SetAppTarget(nullptr);
    vCCmdTarget::SetViewTarget(nullptr);
    backbone.SetUpdateClient(nullptr);
}

void UpdateRig::ServeChecksOn(u16 port, const std::string& path)
{
    std::string service = "127.0.0.1:" + std::to_string(port) + "|" + path;
    ASSERT_EQ(bundle.table->SetString(3000000072u, Utf8String(service)), eSuccess);
}

bool UpdateRig::WaitForOutcomes(int count, int timeoutMs)
{
    // Counts run from the view's creation, not from this call: after one finished check, waiting
    // for the next takes a count of 2.
    return PumpUntil([&] { return view.Count(kResults) + view.Count(kFailed) >= count; }, timeoutMs);
}

std::string ReplyBody(const std::string& results, const std::vector<std::string>& news, bool bigEndian,
    const std::string& between)
{
    std::vector<std::string> arguments { results, between, bigEndian ? "be" : "le" };
    arguments.insert(arguments.end(), news.begin(), news.end());
    // Arguments are unpacked by position, with news last because its length varies. Results "A"
    // and news "B" in little-endian order give Results:[A%%]News:[, then FF FE 42 00, then %%].
    // Without news the body ends at "News:[", with no closing bracket.
    return RunPythonCode("import sys\n"
                         "results, between, order, news = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]\n"
                         "mark = b'\\xfe\\xff' if order == 'be' else b'\\xff\\xfe'\n"
                         "codec = 'utf-16-be' if order == 'be' else 'utf-16-le'\n"
                         "out = b'Results:[' + results.encode('mac_roman') + b'%%]' + between.encode('ascii')\n"
                         "out += b'News:['\n"
                         "for item in news:\n"
                         "    out += mark + item.encode(codec) + b'%%'\n"
                         "if news:\n"
                         "    out += b']'\n"
                         "sys.stdout.buffer.write(out)\n",
        arguments);
}
