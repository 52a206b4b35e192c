/*
 * Checks the model catalogue from JSON text to the answers it gives. Fixtures supply complete
 * model and provider records, and a test changes just the fields it is about before decoding them.
 * Decoding is strict about missing and mistyped values but ignores unknown keys. The decoded
 * document is then searched by name, filtered, and asked about memory fit and price. The sync
 * record that accompanies a catalogue is checked for the origins it accepts.
 */
#include <gtest/gtest.h>

#include "AICatalogFixture.hpp"
#include "VyraKit/Cloud/VyraAIModelSyncMeta.hpp"

namespace {

using testsupport::aiCatalog;
using testsupport::aiCatalogJson;
using testsupport::aiModelJson;
using testsupport::aiProviderJson;
using vyra::VyraAIRamFit;
using vyra::VyraLanguage;

std::vector<std::string> ids(const std::vector<vyra::VyraAIModelSpec>& models) {
    std::vector<std::string> out;
    for (const auto& model : models) out.push_back(model.id);
    return out;
}

// Decodes a single record without a document around it. Decoding errors are thrown to the caller.
vyra::VyraAIModelSpec decodedModel(const host::Json& json) {
    vyra::VyraAIModelSpec model;
    host::decodeValue(json, model);
    return model;
}

TEST(VyraAIModelCatalogDocument, BilingualTextsPickTheTurkishSideOnlyForTurkish) {
    const vyra::VyraAILocalizedText englishOnly{"", "Fast"};
    const vyra::VyraAILocalizedText turkishOnly{"Hızlı", ""};
    const vyra::VyraAILocalizedText blankTurkish{" ", "Fast"};
    // When one side is empty the other is used, whatever the language.
    for (const auto language : {VyraLanguage::tr, VyraLanguage::en, VyraLanguage::ar, VyraLanguage::de,
                                VyraLanguage::ja}) {
        EXPECT_EQ(englishOnly.resolved(language), "Fast");
        EXPECT_EQ(turkishOnly.resolved(language), "Hızlı");
    }
    // Only an empty text triggers the fallback. A single blank counts as Turkish text and is
    // returned as it is.
    EXPECT_EQ(blankTurkish.resolved(VyraLanguage::tr), " ");
    EXPECT_EQ(blankTurkish.resolved(VyraLanguage::de), "Fast");

    // Lists follow the same rule as a whole: an empty Turkish list falls back to the English one,
    // but lists are not merged, so the Turkish reader of the second one gets "x" alone.
    const vyra::VyraAILocalizedList noTurkish{{}, {"a", "b"}};
    const vyra::VyraAILocalizedList both{{"x"}, {"a", "b"}};
    EXPECT_EQ(noTurkish.resolved(VyraLanguage::tr), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(both.resolved(VyraLanguage::en), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(both.resolved(VyraLanguage::tr), (std::vector<std::string>{"x"}));
}

TEST(VyraAIModelCatalogDocument, DecodingIsStrictAndOneBadRecordFailsTheDocument) {
    auto withoutTags = aiModelJson("a");
    withoutTags.erase("tags");
    auto pricingWithoutFreeTier = aiModelJson("b");
    // Pricing may be absent altogether, but once present it has to state its free tier.
    pricingWithoutFreeTier["pricing"] = {{"currency", "USD"}, {"inputPer1M", 1}};
    auto fractionalWindow = aiModelJson("c");
    // A fraction is refused, not rounded.
    fractionalWindow["contextWindow"] = 1.5;
    auto nullSummary = aiModelJson("d");
    // Null does not stand for an empty summary; the field needs an object with its languages.
    nullSummary["summary"] = nullptr;
    auto plainStringSummary = aiModelJson("e");
    plainStringSummary["summary"] = "Summary";
    auto badProvider = aiProviderJson("p");
    badProvider["requiresApiKey"] = "yes";

    // The first document pairs a good model with a bad one, and the last has a good model with a
    // bad provider. Both must fail as a whole, so a partly decoded catalogue never reaches a
    // caller.
    for (const auto& document : {aiCatalogJson({aiModelJson("ok"), withoutTags}),
                                 aiCatalogJson({pricingWithoutFreeTier}), aiCatalogJson({fractionalWindow}),
                                 aiCatalogJson({nullSummary}), aiCatalogJson({plainStringSummary}),
                                 aiCatalogJson({aiModelJson("ok")}, {badProvider})}) {
        EXPECT_THROW(host::decodeJson<vyra::VyraAIModelCatalogDocument>(document.dump()), host::JsonDecodeError)
            << document.dump();
    }

    auto unknownKey = aiCatalogJson({aiModelJson("ok")}, {aiProviderJson("p")});
    // Keys that the decoder does not know are ignored, both inside a model and at the top level,
    // so a catalogue may gain fields.
    unknownKey["models"][0]["somethingNew"] = {1, 2};
    unknownKey["extra"] = true;
    const auto document = host::decodeJson<vyra::VyraAIModelCatalogDocument>(unknownKey.dump());
    ASSERT_EQ(document.models.size(), 1u);
    EXPECT_EQ(document.providers.at(0).description.en, "Description");
}

TEST(VyraAIModelCatalogDocument, AbsentOptionalValuesAreLeftOutWhenEncoded) {
    auto withNull = aiModelJson("a");
    withNull["pricing"] = nullptr;
    withNull["license"] = nullptr;
    // A missing key and an explicit null decode to the same empty value. Encoding leaves the key
    // out in both cases, and decoding that result gives an equal model.
    for (const auto& json : {aiModelJson("a"), withNull}) {
        const auto model = decodedModel(json);
        EXPECT_FALSE(model.pricing);
        EXPECT_FALSE(model.license);
        host::Json encoded;
        host::encodeValue(encoded, model);
        EXPECT_FALSE(encoded.contains("pricing"));
        EXPECT_FALSE(encoded.contains("license"));
        EXPECT_FALSE(encoded.contains("localSpecs"));
        EXPECT_EQ(decodedModel(encoded), model);
    }
}

TEST(VyraAIModelCatalogDocument, ModelLookUpTrimsAndIgnoresCaseAndTheEarlierModelWins) {
    auto aliased = aiModelJson("first");
    // The first alias equals the next model's id except for case, which makes both models
    // candidates for one name. The second alias starts with a blank on purpose.
    aliased["aliases"] = {"Shared-Name", " spaced"};
    auto byApiId = aiModelJson("third");
    byApiId["apiModelId"] = "Vendor/Model-X";
    // A model with an empty id stands first, so a lookup that did not refuse empty names would
    // return it.
    auto emptyId = aiModelJson("");
    const auto catalog = aiCatalog({emptyId, aliased, aiModelJson("shared-name"), byApiId});

    EXPECT_EQ(catalog.model("  FIRST \n")->id, "first");
    // The alias of the earlier model beats the exact id of the later one.
    EXPECT_EQ(catalog.model("shared-name")->id, "first");
    EXPECT_EQ(catalog.model("vendor/model-x")->id, "third");
    // The blanks are trimmed from the name asked for, not from the stored alias, so " spaced" is
    // not found.
    EXPECT_FALSE(catalog.model("spaced"));
    EXPECT_FALSE(catalog.model(""));
    EXPECT_FALSE(catalog.model("   "));
    EXPECT_FALSE(catalog.model("unknown"));
}

TEST(VyraAIModelCatalogDocument, ProviderLookUpIgnoresCaseButNotBlanks) {
    // Both ids match without regard to case, and the earlier one is returned. Unlike a model name,
    // the provider name is not trimmed.
    const auto catalog = aiCatalog({aiModelJson("m")}, {aiProviderJson("openai"), aiProviderJson("OpenAI")});
    EXPECT_EQ(catalog.provider("OPENAI")->id, "openai");
    EXPECT_FALSE(catalog.provider(" openai"));
}

TEST(VyraAIModelCatalogDocument, ModelListFiltersKeepDocumentOrder) {
    auto toolsAndVision = aiModelJson("both");
    toolsAndVision["capabilities"]["toolCalling"] = true;
    toolsAndVision["capabilities"]["vision"] = true;
    toolsAndVision["recommendedFor"] = {"coding"};
    auto toolsOnly = aiModelJson("tools");
    toolsOnly["capabilities"]["toolCalling"] = true;
    // Differs from the other model's "coding" only in its capital letter, to show that this filter
    // respects case.
    toolsOnly["recommendedFor"] = {"Coding"};
    auto local = aiModelJson("local");
    local["providerId"] = "ollama";
    local["deployment"] = "Local";
    const auto catalog = aiCatalog({local, toolsAndVision, toolsOnly});

    // An empty provider filters nothing, just like nullopt, and two false flags do not exclude
    // models that have the capabilities.
    EXPECT_EQ(ids(catalog.filteredModels("", std::nullopt, std::nullopt, false, false)),
              (std::vector<std::string>{"local", "both", "tools"}));
    // Provider and deployment ignore case: "OLLAMA" finds "ollama", and "local" finds "Local".
    EXPECT_EQ(ids(catalog.filteredModels("OLLAMA", "local", std::nullopt, false, false)),
              (std::vector<std::string>{"local"}));
    EXPECT_EQ(ids(catalog.filteredModels(std::nullopt, std::nullopt, "coding", false, false)),
              (std::vector<std::string>{"both"}));
    EXPECT_EQ(ids(catalog.filteredModels(std::nullopt, std::nullopt, std::nullopt, true, false)),
              (std::vector<std::string>{"both", "tools"}));
    // The flags add up: with both set, a model needs tool calling and vision.
    EXPECT_EQ(ids(catalog.filteredModels(std::nullopt, std::nullopt, std::nullopt, true, true)),
              (std::vector<std::string>{"both"}));
    EXPECT_TRUE(aiCatalog({}).filteredModels(std::nullopt, std::nullopt, std::nullopt, false, false).empty());
}

TEST(VyraAIModelCatalogDocument, RamFitComparesTheComfortableAmountFirst) {
    struct Case {
        std::string deployment;
        host::Json localSpecs;  // null: none
        double hostRamGB;
        VyraAIRamFit expected;
    };
    // Specs that are present but empty use default amounts. The rows below show them: 12 GB is
    // comfortable, and 8 GB is the least that still counts as tight.
    const host::Json noAmounts = host::Json::object();
    const host::Json sixteenAndTwentyFour = {{"minRamGb", 16}, {"recommendedRamGb", 24}};
    // The comfortable amount is compared first, so a 10 GB host is comfortable at 8 although it
    // lies below the minimum of 16.
    const host::Json recommendedBelowMinimum = {{"minRamGb", 16}, {"recommendedRamGb", 8}};
    // The limits belong to the better result: with 16 and 24, a host of exactly 24 is comfortable,
    // exactly 16 is tight, and 15.9 exceeds. Missing specs give cloud, and so does a deployment
    // with a leading blank, since it is not trimmed.
    const Case cases[] = {
        {"local", noAmounts, 12, VyraAIRamFit::comfortable},
        {"local", noAmounts, 11.9, VyraAIRamFit::tight},
        {"local", noAmounts, 8, VyraAIRamFit::tight},
        {"local", noAmounts, 7.9, VyraAIRamFit::exceeds},
        {"local", sixteenAndTwentyFour, 24, VyraAIRamFit::comfortable},
        {"local", sixteenAndTwentyFour, 16, VyraAIRamFit::tight},
        {"local", sixteenAndTwentyFour, 15.9, VyraAIRamFit::exceeds},
        {"local", recommendedBelowMinimum, 10, VyraAIRamFit::comfortable},
        {"LOCAL", nullptr, 64, VyraAIRamFit::cloud},
        {" local", noAmounts, 64, VyraAIRamFit::cloud},
        {"cloud", sixteenAndTwentyFour, 64, VyraAIRamFit::cloud},
    };
    for (const auto& c : cases) {
        auto json = aiModelJson("m");
        json["deployment"] = c.deployment;
        json["localSpecs"] = c.localSpecs;
        EXPECT_EQ(decodedModel(json).ramFit(c.hostRamGB), c.expected)
            << c.deployment << " " << c.localSpecs.dump() << " at " << c.hostRamGB << " GB";
    }
}

TEST(VyraAIModelCatalogDocument, FreeMeansNoInputAndNoOutputPrice) {
    // The four fives fill fields other than the input price, the output price and the free tier;
    // they do not stop a model from being free.
    const auto pricing = [](std::optional<double> input, std::optional<double> output, bool freeTier) {
        return vyra::VyraAIModelPricing{"USD", input, output, 5, 5, 5, 5, freeTier};
    };
    // A missing price counts like a price of 0.
    EXPECT_TRUE(pricing(std::nullopt, 0, false).isFree());
    EXPECT_TRUE(pricing(std::nullopt, std::nullopt, false).isFree());
    // A free tier does not make a model free: an output price of 0.5 is enough to refuse it.
    EXPECT_FALSE(pricing(0, 0.5, true).isFree());
    EXPECT_FALSE(pricing(0.1, std::nullopt, true).isFree());
}

TEST(VyraAIModelCatalogDocument, SyncRecordKnowsOnlyItsThreeOrigins) {
    const host::Json record = {{"sourceUrl", "https://catalog.example.test"}, {"origin", "localCache"}};
    const auto meta = host::decodeJson<vyra::VyraAIModelSyncMeta>(record.dump());
    EXPECT_EQ(meta.origin, vyra::VyraAICatalogOrigin::localCache);
    EXPECT_FALSE(meta.etag);
    // Comparing with the original record shows that absent fields, such as the etag, are not
    // written as null.
    EXPECT_EQ(host::parseJson(host::encodeJson(meta)), record);

    // A different case, a shortened name and an empty text are all refused; there is no fallback
    // origin.
    for (const char* origin : {"Remote", "cache", ""}) {
        auto bad = record;
        bad["origin"] = origin;
        EXPECT_THROW(host::decodeJson<vyra::VyraAIModelSyncMeta>(bad.dump()), host::JsonDecodeError) << origin;
    }
}

}  // namespace
