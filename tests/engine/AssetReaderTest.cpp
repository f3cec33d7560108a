/*
 * Checks the asset reader against real files in a temporary folder: byte-for-byte reading, refusal
 * with the caller's label, and path resolution. The fixture makes the folder before a test and
 * deletes it afterwards. The asset root outlives a test, so the fixture also puts the default
 * back.
 */
#include "engine/core/AssetReader.h"

#include "engine/core/JsonFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
class AssetReaderTest : public ::testing::Test
{
protected:
    AssetReaderTest()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("asset-reader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name can recur in a later run, so leftovers are cleared before the folder is made.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "scenes");
    }
    ~AssetReaderTest() override
    {
        std::filesystem::remove_all(folder);
        AssetReader::SetRoot(AssetReader::DefaultRoot());
    }
    std::filesystem::path Write(const std::string& name, const std::string& bytes)
    {
        // The unnamed stream closes at the end of this statement, so the bytes are on file before
        // the path is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    }
    std::filesystem::path folder;
};
} // namespace

TEST_F(AssetReaderTest, ReadsEveryByteOfFilesLongerThanOneBlock)
{
    // Zero bytes, line ends and a length that is no multiple of the reader's blocks.
    std::string bytes;
    // 7919 is odd, so any 256 bytes in a row hold every value once: 0, 239, 222 and so on. The
    // largest product, 1,583,800,000, still fits an int.
    for (int i = 0; i < 200001; i++)
        bytes.push_back(static_cast<char>((i * 7919) % 256));
    EXPECT_EQ(AssetReader::ReadBytes(Write("blob.bin", bytes), "blob"), bytes);
    EXPECT_EQ(AssetReader::ReadBytes(Write("empty.json", ""), "empty"), "");
}

TEST_F(AssetReaderTest, MissingFilesAndFoldersAreRefusedWithTheirLabel)
{
    struct Case
    {
        std::filesystem::path File;
        std::string Expected;
    };
    const Case cases[] = {
        {folder / "missing.json", "missing: cannot open the file: "},
        {folder / "scenes", "missing: cannot open the file: it is a folder"},
    };
    for (const Case& c : cases)
    {
        // A folder does not count as existing either, though it is on the disk.
        EXPECT_FALSE(AssetReader::Exists(c.File)) << c.File;
        try
        {
            AssetReader::ReadBytes(c.File, "missing");
            ADD_FAILURE() << c.File << " was read";
        }
        catch (const AssetError& error)
        {
            // Searching backwards from position 0 can match only at the start, so the label must
            // come first.
            EXPECT_EQ(std::string(error.what()).rfind(c.Expected, 0), 0u) << error.what();
        }
    }
    // The JSON readers go through the same reader and keep its message.
    EXPECT_THROW(ReadTextFile(folder / "missing.json", "scene"), JsonError);
}

TEST_F(AssetReaderTest, PathsAreMadeFromTheRootUnlessAbsolute)
{
    Write("scenes/list.json", R"({"scenes": []})");
    AssetReader::SetRoot(folder);
    EXPECT_EQ(AssetReader::Root(), folder);
    EXPECT_EQ(AssetReader::Resolve("scenes/list.json"), folder / "scenes" / "list.json");
    EXPECT_TRUE(AssetReader::Exists(AssetReader::Resolve("scenes/list.json")));
    const std::filesystem::path elsewhere = std::filesystem::temp_directory_path() / "x.json";
    EXPECT_EQ(AssetReader::Resolve(elsewhere), elsewhere);
}
