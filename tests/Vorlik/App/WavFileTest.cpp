/*
 * Checks that WAV data gives the same sound whether it comes from a file stream, a memory stream
 * or a block, and that a refused file leaves the sound's format alone. MakeWav builds a file from
 * key=value arguments, LoadThrough sends it through one reader, and the tests compare the sound's
 * fields and sample bytes with the file's. Sox and Python act as independent judges of what is
 * read and written. Other tests cover attached streams, length arithmetic and sounds stored in
 * resource records. Loading needs a live FakeAppServices, and the record tests must set its
 * resourceFile before they load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/App/CSound.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FakeAppServices.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/SoundFiles.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

using namespace sound_files;

namespace {

enum class Reader { File, Memory, Block };

const char* ReaderName(Reader reader)
{
    // There is no default case, so a compiler can warn when a reader is added without a name here.
    switch (reader) {
    case Reader::File:
        return "file stream";
    case Reader::Memory:
        return "memory stream";
    case Reader::Block:
        return "block";
    }
    return "";
}

// Loads the file through one of the three reader variants.
eResult LoadThrough(Reader reader, const WavFile& wav, CSound& sound)
{
    // The stream or block lives only inside its case, so the sound must hold its own copy of the
    // samples when the load returns.
    switch (reader) {
    case Reader::File: {
        vCFile file;
        // The tables expect eFileOpenError nowhere, so a file that does not open cannot pass for a
        // refused layout.
        if (resource_files::OpenFile(file, wav.path) != eSuccess)
            return eFileOpenError;
        return LoadWav(&file, &sound);
    }
    case Reader::Memory: {
        vCMemFile stream;
        Fill(stream, wav.bytes);
        return LoadWavFromMemFile(&stream, &sound);
    }
    case Reader::Block: {
        // The block is exactly as long as the file, which makes its size the limit the reader has
        // to respect.
        CMemBlock block(i32(wav.bytes.size()));
        block.CopyFrom(wav.bytes.data(), i32(wav.bytes.size()));
        return LoadWavFromBlock(block, &sound);
    }
    }
    return eGenericFailure;
}

// A format no case below loads, to see that a refusal leaves it alone.
void GiveMarkedFormat(CSound& sound)
{
    // 16-bit stereo at 12345 Hz; the table test looks for these three values after each refusal.
    sound.SetFormat(16, 1, 12345, 0);
}

// One row of the table. Refused rows carry 0 in the last two fields, which are then not looked at.
struct ReaderCase {
    const char* what;
    std::vector<std::string> arguments;
    eResult expected;
    u32 frames;        // when loaded
    u32 bytesPerFrame; // when loaded
};

class WavReaderTable : public ::testing::Test {
protected:
    FakeAppServices app;
    TempFolder folder;
};

}

TEST_F(WavReaderTable, EveryVariantLoadsOrRefusesAsTheLayoutSays)
{
    // Five bytes of 16-bit mono hold two whole frames, and the odd byte is dropped. Block align 6
    // does fit 24-bit stereo, so that row is refused for its bits and not for a mismatch. The size
    // 4294967295 is the largest 32-bit value: added to a 44-byte offset in 32 bits it would wrap
    // to 43 and seem to fit.
    const std::vector<ReaderCase> cases {
        { "16-bit mono, 5 data bytes", { "bits=16", "channels=1", "data=5" }, eSuccess, 2, 2 },
        { "8-bit stereo", { "bits=8", "channels=2", "data=40" }, eSuccess, 20, 2 },
        { "16-bit stereo", { "bits=16", "channels=2", "data=40" }, eSuccess, 10, 4 },
        { "one fact chunk", { "facts=1", "data=20" }, eSuccess, 10, 2 },
        { "two fact chunks", { "facts=2", "data=20" }, eInvalidFile, 0, 0 },
        { "an 18-byte fmt chunk", { "fmtsize=18", "data=20" }, eSuccess, 10, 2 },
        { "a 20-byte fmt chunk", { "fmtsize=20", "data=20" }, eSuccess, 10, 2 },
        { "a LIST chunk", { "list=1", "data=20" }, eInvalidFile, 0, 0 },
        { "24 bits, block align 6", { "bits=24", "channels=2", "align=6", "data=24" }, eInvalidFile, 0, 0 },
        { "rate 0", { "rate=0", "data=20" }, eInvalidFile, 0, 0 },
        { "three channels", { "channels=3", "bits=8", "data=30" }, eInvalidFile, 0, 0 },
        { "block align off by one", { "bits=16", "align=3", "data=30" }, eInvalidFile, 0, 0 },
        { "block align 0", { "bits=16", "align=0", "data=30" }, eInvalidFile, 0, 0 },
        // 64 bytes: the size may reach the source's length minus 4.
        { "RIFF size beyond the source", { "data=20", "riff=61" }, eInvalidFile, 0, 0 },
        { "RIFF size at the largest allowed", { "data=20", "riff=60" }, eSuccess, 10, 2 },
        { "data beyond the source", { "data=20", "datasize=22" }, eInvalidFile, 0, 0 },
        { "data size near 4 GB", { "data=20", "datasize=4294967295" }, eInvalidFile, 0, 0 },
        { "bytes after the data", { "data=20", "trailing=7" }, eSuccess, 10, 2 },
        { "not RIFF", { "tag=RIFX", "data=20" }, eNotImplemented, 0, 0 },
    };
    for (const ReaderCase& item : cases) {
        WavFile wav = MakeWav(folder, "case.wav", item.arguments);
        // An empty file is itself refused with eInvalidFile, so without this check a failure to
        // build the file would let the refusal rows pass.
        ASSERT_FALSE(wav.bytes.empty()) << item.what;
        for (Reader reader : { Reader::File, Reader::Memory, Reader::Block }) {
            SCOPED_TRACE(std::string(item.what) + " through the " + ReaderName(reader));
            eResult expected = item.expected;
            // The block form has no RIFF test of its own: it parses at once.
            if (reader == Reader::Block && expected == eNotImplemented)
                expected = eInvalidFile;
            CSound sound;
            // Set anew for each reader, so that a format changed by one load cannot hide behind
            // the next.
            GiveMarkedFormat(sound);
            EXPECT_EQ(LoadThrough(reader, wav, sound), expected);
            if (expected != eSuccess) {
                EXPECT_EQ(sound.sampleRate, 12345u);
                EXPECT_EQ(sound.sixteenBit, 1u);
                EXPECT_EQ(sound.stereo, 1u);
                continue;
            }
            EXPECT_EQ(sound.bytesPerFrame, item.bytesPerFrame);
            // The length counts whole frames, not the size in the file: the row with 5 data bytes
            // ends up with 4.
            EXPECT_EQ(sound.dataLength, item.frames * item.bytesPerFrame);
            // Exactly the frames: no byte of the block lies beyond them.
            EXPECT_EQ(u32(sound.samples.count), item.frames * item.bytesPerFrame);
            std::vector<u8> expectedBytes(wav.bytes.begin() + long(wav.offset),
                wav.bytes.begin() + long(wav.offset + item.frames * item.bytesPerFrame));
            EXPECT_EQ(SampleBytes(sound), expectedBytes);
        }
    }
}

TEST_F(WavReaderTable, ZeroBitsWithBlockAlignOneReadAsEightExceptFromABlock)
{
    // Block align 1 leaves one byte per frame, so the 12 data bytes come through as 12 bytes of
    // 8-bit sound. The block reader refuses the very same file.
    WavFile wav = MakeWav(folder, "zero.wav", { "bits=0", "align=1", "data=12" });
    for (Reader reader : { Reader::File, Reader::Memory }) {
        CSound sound;
        EXPECT_EQ(LoadThrough(reader, wav, sound), eSuccess) << ReaderName(reader);
        EXPECT_EQ(sound.sixteenBit, 0u);
        EXPECT_EQ(sound.dataLength, 12u);
    }
    CSound sound;
    EXPECT_EQ(LoadThrough(Reader::Block, wav, sound), eInvalidFile);
}

TEST_F(WavReaderTable, FewerThanTwentyBytesAreRefused)
{
    WavFile wav = MakeWav(folder, "short.wav", { "data=20" });
    // Nothing at all, the four-byte tag alone, and the last size below the limit. Being too short
    // counts before the tag does: even the empty stream gives eInvalidFile and not
    // eNotImplemented.
    for (size_t size : { size_t(0), size_t(4), size_t(19) }) {
        wav.bytes.resize(size);
        // The file reader opens the path while the other two use the bytes in memory, so both have
        // to be cut.
        ASSERT_TRUE(WriteFileBytes(wav.path, wav.bytes));
        for (Reader reader : { Reader::File, Reader::Memory, Reader::Block }) {
            CSound sound;
            EXPECT_EQ(LoadThrough(reader, wav, sound), eInvalidFile) << size << " bytes, " << ReaderName(reader);
        }
    }
}

TEST_F(WavReaderTable, ReadsFromTheStreamsPositionAndStopsAtTheFirstSample)
{
    WavFile wav = MakeWav(folder, "inside.wav", { "data=16" });
    // Three bytes in front of the WAV data show whether offsets are taken from the stream's
    // position or from its start.
    std::vector<u8> bytes { 1, 2, 3 };
    bytes.insert(bytes.end(), wav.bytes.begin(), wav.bytes.end());
    vCMemFile stream;
    Fill(stream, bytes);
    ASSERT_EQ(stream.Seek(3), eSuccess);
    CSound sound;
    u32 dataSize = 0;
    ASSERT_EQ(ReadWavHeaderFromMemFile(&stream, &sound, dataSize), eSuccess);
    EXPECT_EQ(dataSize, 16u);
    // The position is absolute, so it includes the three leading bytes. The 16 sample bytes are
    // still unread.
    EXPECT_EQ(stream.GetPosition(), i64(3 + wav.offset));
    EXPECT_EQ(sound.sampleRate, 22050u);
}

TEST_F(WavReaderTable, EveryCanonicalFileSoxWritesLoadsWithSoxsSamples)
{
    ASSERT_TRUE(HaveTool("sox")) << "sox is missing (scripts/deps.txt)";
    struct SoxFormat {
        int rate;
        int bits;
        int channels;
    };
    for (SoxFormat wanted : { SoxFormat { 8000, 8, 1 }, SoxFormat { 11025, 8, 2 }, SoxFormat { 22050, 16, 1 }, SoxFormat { 44100, 16, 2 },
             SoxFormat { 48000, 16, 1 } }) {
        std::string format = "-r " + std::to_string(wanted.rate) + " -b " + std::to_string(wanted.bits) + " -c "
            + std::to_string(wanted.channels);
        SCOPED_TRACE(format);
        std::string path = folder.Path("sox.wav");
        ASSERT_TRUE(SoxWrite(path, "-n " + format, "synth 0.07 sine 300 sine 770 vol 0.6"));
        std::vector<u8> decoded = SoxDecode(path, wanted.bits);
        ASSERT_FALSE(decoded.empty());
        // Filled in by hand because sox wrote this file; 44 is where the samples start after a
        // canonical header.
        WavFile wav { path, ReadFileBytes(path), 44, decoded.size() };
        for (Reader reader : { Reader::File, Reader::Memory, Reader::Block }) {
            CSound sound;
            ASSERT_EQ(LoadThrough(reader, wav, sound), eSuccess) << ReaderName(reader);
            EXPECT_EQ(sound.sampleRate, u32(wanted.rate));
            EXPECT_EQ(sound.stereo, wanted.channels == 2 ? 1u : 0u);
            EXPECT_EQ(sound.sixteenBit, wanted.bits == 16 ? 1u : 0u);
            EXPECT_EQ(SampleBytes(sound), decoded) << ReaderName(reader);
        }
    }
}

TEST_F(WavReaderTable, SavedFileHasTheCanonicalHeaderThatSoxAndStructRead)
{
    CSound sound;
    sound.SetFormat(16, 1, 44100, 0);
    ASSERT_EQ(sound.SetLengthFrames(10), eSuccess);
    // The values run from -60 to 213 and wrap as they are cut to a byte, so the samples have both
    // signs.
    for (i32 i = 0; i < sound.samples.count; ++i)
        sound.samples.data[i] = char(i * 7 - 60);
    std::string path = folder.Path("saved.wav");
    {
        vCFile file;
        ASSERT_EQ(resource_files::OpenFile(file, path, 2), eSuccess);
        ASSERT_EQ(SaveWav(&file, &sound), eSuccess);
        // Closed before the file is read back here and by the other programs, so that they see the
        // complete contents.
        ASSERT_EQ(file.Close(), eSuccess);
    }
    std::vector<u8> bytes = ReadFileBytes(path);
    // A 44-byte header and 10 frames of 4 bytes.
    EXPECT_EQ(bytes.size(), 84u);
    // The "<" makes struct read little-endian values without padding, so the fields fill the 44
    // bytes exactly.
    std::string fields = RunPythonCode(
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read()\n"
        "r=struct.unpack('<4sI4s4sIHHIIHH4sI',b[:44])\n"
        "print(r[0].decode(),r[1],r[2].decode(),r[3].decode(),*r[4:11],r[11].decode(),r[12])\n",
        { path });
    // The RIFF size leaves out its own 8-byte chunk header, 84 - 8 = 76, and the byte rate is
    // 44100 * 4 = 176400.
    EXPECT_EQ(fields, "RIFF 76 WAVE fmt  16 1 2 44100 176400 4 16 data 40\n");
    std::string soxi;
    for (const char* field : { "-r", "-c", "-b", "-s" })
        soxi += RunCommand(std::string("soxi ") + field + " " + Quote(path) + " 2>/dev/null");
    // Soxi prints one value per line. Its sample count is per channel, hence 10 and not 20.
    EXPECT_EQ(soxi, "44100\n2\n16\n10\n");
    EXPECT_EQ(SoxDecode(path, 16), SampleBytes(sound));
}

TEST_F(WavReaderTable, AttachedSoundKeepsItsStreamAndAFileCannotBeSaved)
{
    WavFile wav = MakeWav(folder, "attached.wav", { "bits=16", "channels=2", "data=400" });
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, wav.path), eSuccess);
    // The sound keeps a pointer to the stream, not a copy, so the stream is declared first and
    // outlives it.
    CSound sound;
    ASSERT_EQ(sound.AttachWavStream(&file), eSuccess);
    EXPECT_EQ(sound.stream, &file);
    EXPECT_EQ(sound.dataOffset, u64(wav.offset));
    EXPECT_EQ(sound.dataLength, 400u);
    // Attaching records where the samples lie without loading them. For a file there are thus no
    // bytes to point to, and SaveWav below answers eOutOfMemory.
    EXPECT_EQ(CSoundDataView(&sound).data, nullptr);
    vCMemFile out;
    EXPECT_EQ(SaveWav(&out, &sound), eOutOfMemory);

    vCMemFile memory;
    Fill(memory, wav.bytes);
    CSound inMemory;
    ASSERT_EQ(AttachWavMemFile(&memory, &inMemory), eSuccess);
    EXPECT_EQ(inMemory.dataOffset, u64(wav.offset));
    // Loading again detaches.
    ASSERT_EQ(memory.Seek(0), eSuccess);
    ASSERT_EQ(LoadWavDataFromMemFile(&memory, &inMemory), eSuccess);
    EXPECT_EQ(inMemory.stream, nullptr);
}

// A plain TEST without the fixture, since no FakeAppServices may exist here. The calls then have
// to fail with an error, a null pointer, -1 or 0.
TEST(SoundWithoutApplication, LoadersAnswerOne)
{
    CSound sound;
    vCMemFile stream;
    EXPECT_EQ(sound.LoadWav(&stream), eGenericFailure);
    EXPECT_EQ(sound.SetLengthFrames(4), eGenericFailure);
    EXPECT_EQ(CSound::CreateFromRes(90000), nullptr);
    EXPECT_EQ(PlaySoundResource(&sound, 0), -1);
    EXPECT_EQ(IsSoundVoicePlaying(0), 0u);
}

TEST(SoundFormat, LengthsFollowTheFormat)
{
    FakeAppServices app;
    CSound sound;
    sound.SetFormat(16, 1, 22000, 0);
    ASSERT_EQ(sound.SetLengthFrames(22000), eSuccess);
    // 22000 frames of 4 bytes, which at 22000 frames a second last 1000 ms.
    EXPECT_EQ(sound.dataLength, 88000u);
    EXPECT_EQ(sound.GetLengthMs(), 1000u);
    ASSERT_EQ(sound.SetLengthMs(250), eSuccess);
    // A quarter of a second is 22000 * 250 / 1000 = 5500 frames.
    EXPECT_EQ(sound.dataLength, 5500u * 4);
    // Bits keep the frame count; stereo keeps the bytes.
    ASSERT_EQ(sound.SetBitsPerSample(8), eSuccess);
    EXPECT_EQ(sound.bytesPerFrame, 2u);
    EXPECT_EQ(sound.dataLength, 5500u * 2);
    ASSERT_EQ(sound.SetStereo(0), eSuccess);
    EXPECT_EQ(sound.bytesPerFrame, 1u);
    EXPECT_EQ(sound.dataLength, 5500u * 2);
    EXPECT_EQ(u32(sound.samples.count), sound.dataLength);
    // The 11000 bytes that were 5500 stereo frames now count as 11000 mono frames, so the sound
    // lasts twice as long as before.
    EXPECT_EQ(sound.GetLengthMs(), 500u);
}

TEST(SoundFormat, SemitoneRatioIsTwoToTheTwelfth)
{
    for (i32 semitones : { -24, -12, -1, 0, 1, 7, 12, 24 }) {
        // NumPy rounds the power to single precision, and repr prints enough digits to get the
        // same value back, so the comparison can be exact.
        std::string python = RunPythonCode("import sys,numpy; print(repr(float(numpy.float32(2.0**(int(sys.argv[1])/12.0)))))",
            { std::to_string(semitones) });
        EXPECT_EQ(std::stod(python), double(SemitoneRatio(semitones))) << semitones;
    }
}

TEST_F(WavReaderTable, SoundRecordsLoadByIdAndNameAndStayInsideTheirRecord)
{
    using resource_files::ResourceRecord;
    WavFile good = MakeWav(folder, "good.wav", { "bits=8", "channels=2", "data=64" });
    // Claims 64 data bytes but the record ends 20 bytes into them; the next
    // record's bytes would make up the rest.
    WavFile cut = MakeWav(folder, "cut.wav", { "bits=8", "channels=1", "data=64" });
    std::vector<u8> cutPayload;
    // The payload starts with the byte count of the WAV data. Here it still gives the full size,
    // although the copy below stops 44 bytes short.
    resource_files::Put32(cutPayload, u32(cut.bytes.size()));
    cutPayload.insert(cutPayload.end(), cut.bytes.begin(), cut.bytes.begin() + long(cut.offset + 20));
    std::vector<u8> goodPayload;
    resource_files::Put32(goodPayload, u32(good.bytes.size()));
    goodPayload.insert(goodPayload.end(), good.bytes.begin(), good.bytes.end());
    std::vector<u8> file;
    // The cut record comes first, so that there is readable data right behind it and reading too
    // far would not fail by itself.
    for (const std::vector<u8>& record :
        { ResourceRecord(kSoundResourceType, 7, u"Cut", cutPayload), ResourceRecord(kSoundResourceType, 8, u"Good", goodPayload),
            ResourceRecord(MakeOSType('t', 'e', 'x', 't'), 9, u"Filler", std::vector<u8>(200, 1)) })
        file.insert(file.end(), record.begin(), record.end());
    std::string path = folder.Path("sounds.vrf");
    ASSERT_TRUE(WriteFileBytes(path, file));
    vCFile stream;
    ASSERT_EQ(resource_files::OpenFile(stream, path), eSuccess);
    // The loads by id and by name below look for their records in this stream.
    app.resourceFile = &stream;

    // The caller owns a sound made this way and deletes it.
    CSound* byID = CSound::CreateFromRes(8);
    ASSERT_NE(byID, nullptr);
    EXPECT_EQ(byID->resourceID, 8u);
    EXPECT_EQ(byID->stereo, 1u);
    EXPECT_EQ(SampleBytes(*byID), std::vector<u8>(good.bytes.begin() + long(good.offset), good.bytes.end()));
    vCString name;
    name.SetFromUtf8("Good");
    CSound* byName = CSound::CreateFromResByName(name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(SampleBytes(*byName), SampleBytes(*byID));
    delete byID;
    delete byName;
    CSound cutSound;
    EXPECT_EQ(cutSound.GetFromRes(7), eInvalidFile);
    // No record has the id 12, so there is no sound to return.
    EXPECT_EQ(CSound::CreateFromRes(12), nullptr);
}

TEST_F(WavReaderTable, AnUnreadableByteCountIsReportedAsAResourceReadError)
{
    vPlatformHeadless platform;
    // Installed before the load so that the alert it raises is recorded and can be examined.
    vPlatform::Install(&platform);
    // Two payload bytes are too few for the 32-bit count at the front, so the load fails before it
    // gets to any WAV data.
    std::vector<u8> file = resource_files::ResourceRecord(kSoundResourceType, 5, u"Short", { 1, 2 });
    std::string path = folder.Path("short.vrf");
    ASSERT_TRUE(WriteFileBytes(path, file));
    vCFile stream;
    ASSERT_EQ(resource_files::OpenFile(stream, path), eSuccess);
    app.resourceFile = &stream;
    CSound sound;
    EXPECT_EQ(sound.GetFromRes(5), eFileIOError);
    ASSERT_EQ(platform.GetAlerts().size(), 1u);
    EXPECT_NE(platform.GetAlerts()[0].informativeText.find("Sound load size failed."), std::string::npos)
        << platform.GetAlerts()[0].mainText << " / " << platform.GetAlerts()[0].informativeText;
    // The platform is a local object, so its pointer is withdrawn before it goes out of scope.
    vPlatform::Install(nullptr);
}
