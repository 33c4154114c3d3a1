/*
 * Checks the texts and sizes that CKvResource takes from the updater's resources. Each fixture
 * test starts with its own module_ and with resource_ made for language 0x0409; Make builds
 * resource_ again for another language. The error holder is shared state: tests put an error into
 * it, BuildErrorText and LoadString draw on it for their texts, and a failed LoadString records
 * itself there. The last two tests need no fixture and cover TrimLineEnds and FormatText alone.
 */
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_error.h"
#include "updater/app/kv_error_maps.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_text.h"
#include "updater/app/tests/resource_fixture.h"
#include "updater/app/tests/updater_test_support.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

TEST_F(ResourceFixture, EveryMappedCodeHasAnEnglishText) {
    for (int code = 0; code >= -60; --code) {
        auto id = ProgramErrorStringId(code);
        // ASSERT ends the test here, because the next line dereferences the id.
        ASSERT_TRUE(id) << code;
        EXPECT_NE(module_.FindString(0x0009, *id), nullptr) << code;
    }
    int senseCodes = 0;
    for (int code = 0; code <= 0xFFFF; ++code)
        if (auto id = SenseStringId(code)) {
            ++senseCodes;
            EXPECT_NE(module_.FindString(0x0009, *id), nullptr) << code;
        }
    // The loop counts codes, not ids, so a code added to or dropped from the map changes this
    // number even when every text is present.
    EXPECT_EQ(senseCodes, 199);  // ids 3223 to 3421, one code each
}

TEST_F(ResourceFixture, ErrorTextRange) {
    std::string text = "x";
    // Codes from 0 down to -61 are accepted. Anything beyond, on either side, returns -62 and
    // clears the text, so no old content is left in it.
    EXPECT_EQ(resource_->GetErrorText(-62, text, false), -62);
    EXPECT_EQ(text, "");
    EXPECT_EQ(resource_->GetErrorText(1, text, false), -62);
    EXPECT_EQ(resource_->GetErrorText(0, text, false), 0);
    EXPECT_EQ(text, "Operation successful");
    EXPECT_EQ(resource_->GetErrorText(-61, text, false), 0);
    EXPECT_EQ(text, "Internal program error : Error Message requested for an undefined error.");
    EXPECT_EQ(resource_->GetErrorText(-42, text, false), 0);
    EXPECT_EQ(text, "Log filename is missing in the command line option: /log");
}

TEST_F(ResourceFixture, SenseTexts) {
    struct Case {
        int code;
        int result;
        const char* text;
    } cases[] = {
        {0x000, 0, "Device reported - nandhal compute ECC successful"},
        {0x101, 0, "Device reported - drive error, invalid drive number"},
        {0x10F, 0, "Device reported - drive error, low level media format required"},
        {0x210, 0, "Device reported - media error, drive type not supported"},
        {0x428, 0, "Device reported - nand data drive error, invalid relative sector"},
        {0x519, 0, "Device reported - nandhal ECC error fixed"},
        {0x51A, 0, "Device reported - nandhal error, ECC fix failed"},
        {0x885, 0, "Device reported - mmc hal error, failed response acmd51"},
        {0x20E, -65, "Device reported an undefined sense code"},
        {0xFFFF, -65, "Device reported an undefined sense code"},
        {-1, -65, "Device reported an undefined sense code"},
    };
    // An unknown code still yields a text to show, and only the result of -65 tells it from a
    // known one. 0x20E lies among the defined codes, so gaps count as unknown as well as values
    // out of range.
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(resource_->GetSenseText(c.code, text), c.result) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST_F(ResourceFixture, ErrorTextAssembly) {
    holder_.CaptureWithText(CKvConfigInfo(), "EXTRA");
    // Setting the code and the system error 5 leaves the captured "EXTRA" in place, and the cases
    // below need both. No case uses -11, so the code passed to BuildErrorText picks the text while
    // the holder only fills in the rest.
    holder_.Set(-11, 5);
    const std::string os = "Operating system reported error: os text 5";
    struct Case {
        int code;
        std::string text;
        std::string details;
    } cases[] = {
        {-66, "Firmware update has completed successfully, but the device could not be reset. You may need to "
              "disconnect from USB and reconnect to USB to view the contents of the media.", os},
        {-63, "Unable to load resource dll: EXTRA", os},
        {-59, "Unable to delete settings.dat file", os},
        {-49, "Internal program error : SetupDiGetDeviceRegistryProperty() returned an error ", os},
        {-44, "Unable to load SETUPAPI.DLL.", os},
        {-41, "Error loading icon", os},
        {-37, "Failed to write disk sector", os},
        {-28, "Internal program error : Failed to load string from resource string table.", os},
        {-50, "Firmware update has completed successfully, but the device could not be reset. You may need to "
              "disconnect from USB and reconnect to USB to view the contents of the media.",
         "Internal program error : Configuration Manager API returned an error EXTRA"},
        {-25, os, ""},
        {-23, "Unable to send scsi command.", "Scsi sense code: EXTRA"},
        {-3, "Internal program error: Request is invalid", ""},
        {-53, "The device is not connected to a USB port. Please reconnect the device, and press start button to "
              "update the firmware.", ""},
        {-64, "Internal program error : Error Message requested for an undefined error.", ""},
        {-61, "Internal program error : Error Message requested for an undefined error.", ""},
        {-70, "Internal program error : Error Message requested for an undefined error.", ""},
        // The update road's lock: the user learns what to do, not "undefined error".
        {-71, "Another program is using this device. Close that program, then try again.", ""},
        {-72, "The player found is not the one this update was started for. Nothing was written to it.", ""},
    };
    // The cases differ in where the holder's data goes: the system error line is in the details
    // for -66 and is the main text for -25, while "EXTRA" is in the main text for -63 and in the
    // details for -23. Codes such as -3 use neither and leave the details empty.
    for (const auto& c : cases) {
        std::string text, details;
        resource_->BuildErrorText(c.code, text, details, false);
        EXPECT_EQ(text, c.text) << c.code;
        EXPECT_EQ(details, c.details) << c.code;
    }
}

TEST_F(ResourceFixture, MissingFirmwareFileNamesTheEntry) {
    CKvConfigInfo object;
    // The component index is turned into the entry's file name, which then fills the gap in the
    // text for -11.
    holder_.CaptureComponent(object, 4);  // "firmware.sb"
    std::string text, details;
    resource_->BuildErrorText(-11, text, details, false);
    EXPECT_EQ(text, "Unable to open firmware.sb firmware file.");
    EXPECT_EQ(details, "");
}

TEST_F(ResourceFixture, LanguageSelectionAndFallback) {
    // The entry is removed before Make, so the resource object is built over the table that
    // already lacks it.
    module_.RemoveString(0x0407, 3109);  // a text the German table lacks comes in English
    Make(0x0407);
    EXPECT_EQ(String(3108), "Vorgang erfolgreich");
    EXPECT_EQ(String(3109), "System is low on memory.  Exit this application, close other applications, and try again.");
    // The primary language is the low 10 bits of the id: 0x0807 & 0x3FF is 0x007, the same as for
    // 0x0407.
    Make(0x0807);  // Swiss German finds the German table by its primary language
    EXPECT_EQ(String(4017), "Fehler");
    // Log lines in English while the user reads German.
    resource_->SetSelectedLanguage(0x0009);
    // The selected language applies only to calls that pass true; the others keep the language
    // given to Make.
    EXPECT_EQ(String(3108, true), "Operation successful");
    EXPECT_EQ(String(3108, false), "Vorgang erfolgreich");
    Make(0x0416);  // no Portuguese table: English
    EXPECT_EQ(String(3108), "Operation successful");
}

TEST_F(ResourceFixture, InitializingIsJoinedWithTheTitle) {
    // Both ids give the whole joined line. The order depends on the language: English and German
    // put the title last, Korean puts it first.
    EXPECT_EQ(String(3106), "Initializing Firmware Update...");
    EXPECT_EQ(String(3107), "Initializing Firmware Update...");
    Make(0x0412);
    EXPECT_EQ(String(3106), "Firmware Update 초기화 중...");
    // The Korean window keeps its order while the log is forced to English.
    resource_->SetSelectedLanguage(0x0009);
    EXPECT_EQ(String(3107, false), "Firmware Update 초기화 중...");
    // The order must follow the language of the call, not that of the object, or the English line
    // would come out in Korean order.
    EXPECT_EQ(String(3107, true), "Initializing Firmware Update...");
    Make(0x0407);
    EXPECT_EQ(String(3106), "Initialisierung Firmware Update...");
}

TEST_F(ResourceFixture, OsErrorLineCarriesTheHoldersError) {
    holder_.Set(-25, 13);
    // Loading this id fills in the system error number from the holder, here 13, through the
    // function the fixture passed to the constructor.
    EXPECT_EQ(String(3209), "Operating system reported error: os text 13");
}

TEST_F(ResourceFixture, MissingStringFailsWith28AndIsCaptured) {
    std::string text = "kept";
    EXPECT_EQ(resource_->LoadString(1, text), -28);
    // A failed LoadString leaves the caller's text alone, unlike GetErrorText, which clears it.
    // The failure shows up both in the object's last error and in the shared holder, under the
    // class name.
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(resource_->GetLastError(), -28);
    EXPECT_EQ(holder_.Code(), -28);
    EXPECT_EQ(holder_.ObjectName(), "CKvResource");
}

TEST_F(ResourceFixture, VersionLineAndTitle) {
    EXPECT_EQ(resource_->GetVersionLine(), "Version: 1.824.0.000");
    EXPECT_EQ(resource_->GetTitle(), "Firmware Update");
}

TEST_F(ResourceFixture, ResourcesAboveTheirLimitAreNotReturned) {
    // The limit is inclusive: 32 lets the resource through and 31 does not. An absent resource
    // gives the same empty result as one that is too large.
    EXPECT_TRUE(resource_->GetResource(177, 32));
    EXPECT_FALSE(resource_->GetResource(177, 31));
    EXPECT_FALSE(resource_->GetResource(200, 4));  // absent
}

TEST_F(ResourceFixture, OperationTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {2, "Initializing..."},
        {8, "Erasing: Janus Drive"},
        {20, "Writing: Hidden 2"},
        {30, "Erasing: Firmware Img 1"},
        {42, "Writing: Firmware Img 2"},
        {57, "Writing FAT Area 1"},
        {66, "Writing FAT Area 10"},
        {72, "Complete"},
        {77, "Initializing..."},
        {80, "Searching"},
        {1, ""},
        {99, ""},
    };
    for (const auto& c : cases) {
        // The text starts as "x" to show that a code without a text, such as 1 or 99, clears it.
        // The FAT area number fits code - 56 at both ends tested: 57 gives 1 and 66 gives 10.
        std::string text = "x";
        resource_->OperationText(c.code, text);
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(TrimLineEnds, DropsThePaddingOfEveryLineOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"HVX Cam Firmware Updater      ", "HVX Cam Firmware Updater"},
        {"first  \nsecond\t \n", "first\nsecond\n"},
        {"  leading kept", "  leading kept"},
        {"windows line\r\nend", "windows line\nend"},
        {"   ", ""},
        {"", ""},
    };
    // Blanks, tabs and a carriage return go when they stand before a line feed, but the line feed
    // itself stays. Blanks at the start of a line are kept, and a line of nothing but blanks
    // becomes empty.
    for (const auto& c : cases)
        EXPECT_EQ(TrimLineEnds(c.in), c.out) << c.in;
}

TEST(FormatText, FillsInOrderAndNeverReadsPastTheList) {
    EXPECT_EQ(FormatText("Unable to open %s firmware file.", {"a.sb"}), "Unable to open a.sb firmware file.");
    // A "%s" with no argument left becomes empty text. In the next case "%d" is copied as it
    // stands, so "y" goes unused, and "%%" gives a single percent sign.
    EXPECT_EQ(FormatText("%s and %s", {"one"}), "one and ");
    EXPECT_EQ(FormatText("100%% %s %d", {"x", "y"}), "100% x %d");
}

}  // namespace
