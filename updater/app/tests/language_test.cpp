// The nine string tables as the program carries them: every translation
// complete against the English table, with the English placeholders and line
// breaks; strings found by the user's language with their fallbacks; the
// language list's names.

#include "updater/app/kv_language.h"
#include "updater/app/tests/resource_fixture.h"
#include "updater/rcgen/kv_string_check.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace hvx::updater;

namespace {

constexpr unsigned kTables[] = {0x0009, 0x000A, 0x0404, 0x0407, 0x040C, 0x0410, 0x0411, 0x0412, 0x0804};

std::vector<unsigned> EnglishIds(const ResourceModule& module) {
    std::vector<unsigned> ids;
    for (unsigned id = 0; id <= 0xFFFF; ++id)
        if (module.FindString(kLangEnglish, id))
            ids.push_back(id);
    return ids;
}

TEST(StringTables, EveryTranslationIsCompleteWithTheEnglishPlaceholdersAndLineBreaks) {
    const ResourceModule& module = ResourceModule::Program();
    std::vector<unsigned> languages = module.StringLanguages();
    EXPECT_EQ(languages, std::vector<unsigned>(std::begin(kTables), std::end(kTables)));
    std::vector<unsigned> ids = EnglishIds(module);
    ASSERT_GT(ids.size(), 300u);
    for (unsigned language : languages) {
        int translated = 0;
        for (unsigned id : ids) {
            SCOPED_TRACE(::testing::Message() << "language 0x" << std::hex << language << std::dec << " id " << id);
            const std::string& english = *module.FindString(kLangEnglish, id);
            const std::string* text = module.FindString(language, id);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(PlaceholderMismatch(english, *text), std::nullopt);
            EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), std::count(english.begin(), english.end(), '\n'));
            EXPECT_EQ(std::count(text->begin(), text->end(), '\t'), std::count(english.begin(), english.end(), '\t'));
            EXPECT_FALSE(text->empty());
            translated += *text != english;
        }
        // A copy of the English table would pass the rules above.
        if (language != kLangEnglish) {
            EXPECT_GT(translated, static_cast<int>(ids.size()) * 9 / 10) << std::hex << language;
        }
    }
}

// Fixed texts the program or the user relies on stay as they are in every
// language: file and program names, and the word the log switch takes.
TEST(StringTables, NamesAndSwitchWordsStayInEveryLanguage) {
    const ResourceModule& module = ResourceModule::Program();
    struct Case {
        unsigned id;
        const char* kept;
    } cases[] = {{3127, "WNASPI32.dll"}, {3211, "SETUPAPI.DLL"}, {3213, "CFGMGR32.DLL"}, {3133, "DeviceIoControl()"},
                 {3215, "SetupDiGetClassDevs()"}, {3623, "\"SC_GET_DISK_INFO\""}, {3634, "settings.dat"},
                 {3197, "/log"}, {3205, "[/%s English]"}, {3205, "/%s English\t"}, {3205, "[/%s x,x]"}};
    for (unsigned language : kTables)
        for (const auto& c : cases)
            EXPECT_NE(module.FindString(language, c.id)->find(c.kept), std::string::npos)
                << std::hex << language << std::dec << " " << c.id << " " << c.kept;
}

using LanguageFixture = hvx::updater::testing::ResourceFixture;

// The user's language picks a table: exactly, by primary language, Chinese
// by script; anything else reads English. 3106 is joined with the title,
// the title first in Korean only.
TEST_F(LanguageFixture, LookupByLanguageAndFallback) {
    struct Case {
        std::uint16_t language;
        const char* ok;            // 3108
        const char* initializing;  // 3106 with the title
        const char* error;         // 4017
    } cases[] = {
        {0x0009, "Operation successful", "Initializing Firmware Update...", "Error"},
        {0x0409, "Operation successful", "Initializing Firmware Update...", "Error"},
        {0x0809, "Operation successful", "Initializing Firmware Update...", "Error"},
        {0x000A, "Operación correcta", "Inicializando Firmware Update...", "Error"},
        {0x0C0A, "Operación correcta", "Inicializando Firmware Update...", "Error"},
        {0x080A, "Operación correcta", "Inicializando Firmware Update...", "Error"},
        {0x0404, "作業成功", "正在初始化 Firmware Update...", "錯誤"},
        {0x0C04, "作業成功", "正在初始化 Firmware Update...", "錯誤"},
        {0x1404, "作業成功", "正在初始化 Firmware Update...", "錯誤"},
        {0x0407, "Vorgang erfolgreich", "Initialisierung Firmware Update...", "Fehler"},
        {0x0C07, "Vorgang erfolgreich", "Initialisierung Firmware Update...", "Fehler"},
        {0x040C, "Opération réussie", "Initialisation de Firmware Update...", "Erreur"},
        {0x0C0C, "Opération réussie", "Initialisation de Firmware Update...", "Erreur"},
        {0x0410, "Operazione riuscita", "Inizializzazione di Firmware Update...", "Errore"},
        {0x0810, "Operazione riuscita", "Inizializzazione di Firmware Update...", "Errore"},
        {0x0411, "操作は正常に完了しました", "初期化しています Firmware Update...", "エラー"},
        {0x0412, "작업이 완료되었습니다.", "Firmware Update 초기화 중...", "오류"},
        {0x0804, "操作成功", "正在初始化 Firmware Update...", "错误"},
        {0x1004, "操作成功", "正在初始化 Firmware Update...", "错误"},
        {0x0004, "作業成功", "正在初始化 Firmware Update...", "錯誤"},
        {0x0416, "Operation successful", "Initializing Firmware Update...", "Error"},
        {0x0419, "Operation successful", "Initializing Firmware Update...", "Error"},
        {0x0000, "Operation successful", "Initializing Firmware Update...", "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "language 0x" << std::hex << c.language);
        Make(c.language);
        EXPECT_EQ(String(3108), c.ok);
        EXPECT_EQ(String(3106), c.initializing);
        EXPECT_EQ(String(3107), c.initializing);
        EXPECT_EQ(String(4017), c.error);
        // With the log forced to English the window's texts stay, the log's are English.
        resource_->SetSelectedLanguage(kLangEnglish);
        EXPECT_EQ(String(3108, false), c.ok);
        EXPECT_EQ(String(3106, true), "Initializing Firmware Update...");
        std::string text, details;
        resource_->BuildErrorText(-27, text, details, true);
        EXPECT_EQ(text, "This operating system is not supported.");
    }
}

// Formatted texts keep working in every language: the drive name lands in
// the status text, the error box's main text and details come in the user's
// language.
TEST_F(LanguageFixture, FormattedTextsInEveryLanguage) {
    for (const auto& l : UpdaterLanguages()) {
        SCOPED_TRACE(l.nativeName);
        Make(l.id);
        std::string text;
        resource_->OperationText(20, text);  // writing the second drive, "Hidden 2"
        EXPECT_NE(text.find("Hidden 2"), std::string::npos) << text;
        EXPECT_EQ(text.find("%s"), std::string::npos);
        holder_.Set(-23, 0);
        std::string main, details;
        resource_->BuildErrorText(-23, main, details, false);
        EXPECT_EQ(main, *ResourceModule::Program().FindString(l.id, 3131));
        EXPECT_EQ(details, *ResourceModule::Program().FindString(l.id, 3208));
    }
}

TEST(LanguageList, EachLanguageIsNamedInItsOwnScript) {
    std::vector<std::pair<unsigned, std::string>> listed;
    for (const auto& l : UpdaterLanguages())
        listed.emplace_back(l.id, l.nativeName);
    std::vector<std::pair<unsigned, std::string>> expected = {
        {0x0009, "English"},  {0x000A, "Español"},  {0x0404, "繁體中文"}, {0x0407, "Deutsch"}, {0x040C, "Français"},
        {0x0410, "Italiano"}, {0x0411, "日本語"}, {0x0412, "한국어"},   {0x0804, "简体中文"}};
    EXPECT_EQ(listed, expected);
    // Every listed language has its table.
    for (const auto& l : UpdaterLanguages())
        EXPECT_NE(ResourceModule::Program().FindString(l.id, 3108), nullptr) << l.nativeName;

    struct Case {
        std::uint16_t language;
        const char* name;
    } cases[] = {{0x0409, "English"}, {0x0C0A, "Español"},  {0x0807, "Deutsch"}, {0x0C04, "繁體中文"},
                 {0x1004, "简体中文"}, {0x0804, "简体中文"}, {0x0412, "한국어"},   {0x0416, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(NativeLanguageName(c.language), c.name) << std::hex << c.language;
}

}  // namespace
