/*
 * Runs the calls for temporary and special folders, documents, addresses and volumes against a
 * headless platform and compares result codes, path texts and the list of launches it reports. The
 * calls under test take no platform argument, so they depend on the one the Desktop fixture
 * installs before the test body and removes after it. A test first sets up volumes, files or an
 * environment variable, then makes the call, then reads the outcome back. The closing test needs
 * no platform and works on volume refs alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vCVolumeRef.h"
#include "Vorlik/FileIO/vSpecialFolders.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

class Desktop : public ::testing::Test {
protected:
    void SetUp() override { vPlatform::Install(&platform); }
    // The installed pointer refers to a member of this fixture, so it has to be withdrawn before
    // the fixture is destroyed or it would dangle.
    void TearDown() override { vPlatform::Install(nullptr); }

    vPlatformHeadless platform;
    TempFolder temp;
};

}

TEST_F(Desktop, TemporaryFolderPathIsTheRealPath)
{
    // Characters a URL would escape must come through as they are.
    std::string cache = temp.Path("cache %20 caf\xC3\xA9");
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    // Has to stay in scope until GetTemporaryItemsFolder has run, since the expected path starts
    // with this value.
    ScopedEnvironmentVariable cacheVariable("XDG_CACHE_HOME", cache);
    vCFolderRef folder;
    ASSERT_EQ(GetTemporaryItemsFolder(folder), eSuccess);
    std::string path = Utf8Of(folder.GetPath());
    // rfind with position 0 is a starts-with test; what follows "tmp-" is left open. An escaped
    // path would turn the space into %20 and fail here.
    EXPECT_EQ(path.rfind(cache + "/velmora/tmp-", 0), 0u) << path;
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(folder.Exists(), 1u);
}

TEST_F(Desktop, SpecialFoldersWithoutADesktopAnswer24)
{
    vPlatform::Install(nullptr);
    // Starts with a known path so that a failed call can be seen to leave its output argument
    // alone.
    vCFolderRef folder(Utf8String("/kept/"));
    EXPECT_EQ(GetDocumentsFolder(folder), eCreateFailed);
    EXPECT_EQ(GetPreferencesFolder(folder), eCreateFailed);
    EXPECT_EQ(Utf8Of(folder.GetPath()), "/kept/");
}

TEST_F(Desktop, DocumentsOpenThroughTheirFileUri)
{
    WriteFileBytes(temp.Path("report one.txt"), { 'r' });
    EXPECT_EQ(OpenDocument(Utf8String(temp.Path("report one.txt"))), eSuccess);
    // A plain string must name something that exists. The vCFRef overload below is more lenient
    // and falls back to the parent folder, but fails as well when that folder is missing.
    EXPECT_EQ(OpenDocument(Utf8String(temp.Path("missing.txt"))), eFileNotFound);
    // A file that does not exist yet opens the folder that would hold it.
    EXPECT_EQ(OpenDocument(vCFRef(Utf8String(temp.Path("later.png")))), eSuccess);
    vCFolderRef folder;
    folder.SetPath(Utf8String(temp.Path()));
    EXPECT_EQ(OpenDocument(folder), eSuccess);
    EXPECT_EQ(OpenDocument(vCFRef(Utf8String(temp.Path("nowhere/later.png")))), eFileNotFound);
    // Three of the five calls succeed, so three launches are expected, in call order: the file
    // with its space as %20, then the folder twice. The failed calls must leave no entry.
    const std::string uri = "file://" + temp.Path();
    EXPECT_EQ(platform.GetLaunches(),
        (std::vector<std::string> { uri + "/report%20one.txt", uri + "/", uri + "/" }));
}

TEST_F(Desktop, AddressesAndOutsideAddresses)
{
    struct Case {
        const char* address;
        bool outside;
        eResult answer;
    };
    const Case cases[] = {
        { "https://example.com/help?page=2", false, eSuccess },
        { "mailto:someone@example.com", false, eSuccess },
        { "not an address", false, eFileNotFound },
        { "", false, eFileNotFound },
        { "https://example.com/update", true, eSuccess },
        { "mailto:someone@example.com", true, eFileNotFound },
        { "file:///etc/passwd", true, eFileNotFound },
    };
    std::vector<std::string> expected;
    for (const Case& test : cases) {
        vCString address = Utf8String(test.address);
        // The outside variant is stricter: the same mailto address that OpenURL accepts is refused
        // here, and so is a file address.
        eResult answer = test.outside ? OpenOutsideURL(address) : OpenURL(address);
        EXPECT_EQ(answer, test.answer) << test.address;
        EXPECT_EQ(Utf8Of(address), test.address);
        if (answer == eSuccess)
            expected.push_back(test.address);
    }
    EXPECT_EQ(platform.GetLaunches(), expected);
}

TEST_F(Desktop, VolumesFromTheDesktop)
{
    platform.SetVolumes({ { "Root", "/" }, { "USB stick", "/media/usb stick" } });
    vCArray<vCVolumeRef*> volumes;
    ASSERT_EQ(GetVolumeList(&volumes), eSuccess);
    ASSERT_EQ(volumes.count, 2);
    // A volume's path is its mount point with a colon added. Reference numbers count down from -1
    // in list order.
    EXPECT_EQ(Utf8Of(volumes[0]->GetPath()), "/:");
    EXPECT_EQ(Utf8Of(volumes[1]->GetPath()), "/media/usb stick:");
    EXPECT_EQ(volumes[1]->valid, 1);
    EXPECT_TRUE(volumes[1]->name.IsEmpty());
    EXPECT_EQ(volumes[0]->refNum, -1);
    EXPECT_EQ(volumes[1]->refNum, -2);

    // The colon gives way to one slash: "/media/usb stick:" with "Art" becomes "/media/usb
    // stick/Art/", while the root "/:" gains no second slash. The caller owns the returned object.
    vCFolderRef* art = volumes[1]->NewFolderRef(Utf8String("Art"));
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(Utf8Of(art->GetPath()), "/media/usb stick/Art/");
    delete art;
    vCFRef* file = volumes[0]->NewFileRef(Utf8String("etc/hostname"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Utf8Of(file->GetPath()), "/etc/hostname");
    delete file;

    VolumeInfoList counting;
    // With a count of -1 the call reports how many volumes there are and stores that number in
    // count.
    counting.count = -1;
    EXPECT_EQ(ListMountedVolumes(counting), 2);
    EXPECT_EQ(counting.count, 2);
    // The array holds plain pointers, so the volume refs are deleted one by one here.
    for (vCVolumeRef* volume : volumes)
        delete volume;

    platform.SetVolumes({});
    vCArray<vCVolumeRef*> none;
    EXPECT_EQ(GetVolumeList(&none), eSuccess);
    EXPECT_EQ(none.count, 0);
}

TEST(VolumeRef, TextsAndAssignment)
{
    vCVolumeRef volume(Utf8String(" \tDisk:\r\n"));
    EXPECT_EQ(Utf8Of(volume.GetPath()), "Disk:");
    EXPECT_EQ(volume.valid, 1);
    vCFolderRef* art = volume.NewFolderRef(Utf8String("Art"));
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(Utf8Of(art->GetPath()), "Disk/Art/");
    delete art;

    volume.refNum = -3;
    vCVolumeRef other;
    other.name = Utf8String("kept");
    // Assignment carries over the path and refNum but neither name nor valid: the source has valid
    // 1, yet the target reads 0 and keeps its own name.
    other = volume;
    EXPECT_EQ(Utf8Of(other.GetPath()), "Disk:");
    EXPECT_EQ(other.refNum, -3);
    EXPECT_EQ(other.valid, 0);
    EXPECT_EQ(Utf8Of(other.name), "kept");
}
