/*
 * Checks the client details the transfer manager reports, and its error results, by changing the
 * string table it reads. A test holds a bundle copy, replaces or damages the table inside it, and
 * then asks a new manager for the details. The copy has to outlive the calls that depend on it,
 * and each change stays in place until the next one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Update/CVLUTransferManager.h"
#include "support/ResourceFiles.h"
#include "support/UpdateRig.h"
#include "support/WholeFiles.h"

namespace {

struct Info {
    u32 result;
    std::string language, version, buildString, platform;

    bool operator==(const Info& o) const
    {
        return result == o.result && language == o.language && version == o.version && buildString == o.buildString
            && platform == o.platform;
    }
};

std::ostream& operator<<(std::ostream& out, const Info& info)
{
    return out << info.result << " [" << info.language << "] [" << info.version << "] [" << info.buildString << "] ["
               << info.platform << "]";
}

Info Ask()
{
    CVLUTransferManager manager;
    vCString language, version, buildString, platform;
    Info info;
    info.result = manager.GetClientInfo(language, version, buildString, platform);
    // The strings are copied only on success. After an error they stay empty, so an expected row
    // needs just the result code, whatever the manager left in its outputs.
    if (info.result == eSuccess)
        info = { 0, Text(language), Text(version), Text(buildString), Text(platform) };
    return info;
}

// Replaces the bundle copy's string table with one compiled from `source`.
void UseStrings(const BundleCopy& bundle, const std::string& source)
{
    std::string errors;
    std::filesystem::path folder = bundle.Contents() + "/Resources";
    ASSERT_TRUE(resource_files::CompileResources(folder, source, errors)) << errors;
    // The compiled table is renamed over the old one, so nothing from an earlier case remains.
    ASSERT_EQ(rename((folder / "test.vsf").c_str(), bundle.Strings().c_str()), 0);
}

}

// The values come from the bundle's own string table, read by name from
// the folder that holds the application; the platform is this one.
TEST(ClientInfo, ValuesComeFromTheBundlesStringTable)
{
    BundleCopy bundle;
    EXPECT_EQ(Ask(), (Info { 0, "en", "2.0", "2.0.0-dev", "Linux" }));

    struct Case {
        const char* name;
        const char* source;
        Info expected;
    };
    // The build string is split at the bar: "b7|3.1" gives build b7 and version 3.1. Without a bar
    // the version comes from VL2_Version and the build is reported as FULL, not b7.
    // DVX_Application has to be present, though its value "x" appears in no result.
    const Case cases[] = {
        { "all keys",
            "string 1 Local_Current \"fr\"\nstring 2 DVX_InternalBuildString \"b7|3.1\"\n"
            "string 3 DVX_Application \"x\"\n",
            { 0, "fr", "3.1", "b7", "Linux" } },
        { "no version field: the fallback version, a full build",
            "string 1 Local_Current \"fr\"\nstring 2 DVX_InternalBuildString \"b7\"\n"
            "string 3 DVX_Application \"x\"\nstring 4 VL2_Version \"4.0\"\n",
            { 0, "fr", "4.0", "FULL", "Linux" } },
        { "no build string at all",
            "string 1 Local_Current \"fr\"\nstring 3 DVX_Application \"x\"\nstring 4 VL2_Version \"4.0\"\n",
            { 0, "fr", "4.0", "FULL", "Linux" } },
        { "no fallback either",
            "string 1 Local_Current \"fr\"\nstring 2 DVX_InternalBuildString \"b7\"\nstring 3 DVX_Application \"x\"\n",
            { 1, "", "", "", "" } },
        { "no language",
            "string 2 DVX_InternalBuildString \"b7|3.1\"\nstring 3 DVX_Application \"x\"\n", { 1, "", "", "", "" } },
        { "no application",
            "string 1 Local_Current \"fr\"\nstring 2 DVX_InternalBuildString \"b7|3.1\"\n", { 1, "", "", "", "" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseStrings(bundle, c.source);
        EXPECT_EQ(Ask(), c.expected);
    }
}

TEST(ClientInfo, AMissingOrDamagedTableIsAnError)
{
    BundleCopy bundle;
    ASSERT_EQ(remove(bundle.Strings().c_str()), 0);
    EXPECT_EQ(Ask().result, 1u);
    // A record cut short.
    ASSERT_TRUE(WriteFileBytes(bundle.Strings(), std::vector<u8> { 1, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Ask().result, u32(eFileIOError));
    // A folder where the file should be.
    ASSERT_EQ(remove(bundle.Strings().c_str()), 0);
    // The damaged file is removed first because mkdir fails on a path that exists. Only a non-zero
    // result is required here, not a particular code.
    ASSERT_EQ(mkdir(bundle.Strings().c_str(), 0700), 0);
    EXPECT_NE(Ask().result, 0u);
}
