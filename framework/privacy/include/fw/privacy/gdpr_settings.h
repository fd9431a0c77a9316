#pragma once
// The designer data of the consent flow, read as configuration assets: the links and texts
// ("framework/GdprLinksSettings"), the country and age-word tables ("framework/OfflineCountryLimitations"),
// and the consent check server's answer record.

#include <engine/json/asset_reader.h>

#include <string>
#include <string_view>
#include <vector>

namespace fw::privacy {

struct LinkContainer {
    static constexpr std::string_view kTypeName = "Privacy.LinkContainer";
    std::string Name;
    std::string Url;
    template <class V>
    void Fields(V& v) {
        v("Name", Name);
        v("Url", Url);
    }
};

// Whether a settings URL may be used for an endpoint: https, or http to this machine (the stand-in servers).
bool IsAllowedEndpoint(std::string_view url);
// The URL without its query, fragment or user part: what logs may name.
std::string EndpointForLog(std::string_view url);

class GdprLinksSettings {
  public:
    static constexpr std::string_view kTypeName = "Privacy.GdprLinksSettings";
    static constexpr std::string_view kAssetName = "framework/GdprLinksSettings";

    std::string DevCheckServerURL;
    // The consent check endpoint that is used.
    std::string ProdCheckServerURL;
    std::string PrivacyPolicyURL;
    std::vector<LinkContainer> AdvertisementPartnersURLs;
    std::vector<LinkContainer> AnalyticsAndSupportPartnersURLs;
    std::string ExplanationText;
    std::string AdvertisementDescription;
    std::string AnalyticsDescription;
    std::string PrivacyPolicyDescription;

    // One rich-text line per entry: <link="Url">Name</link> followed by " \n".
    static std::string ConvertToText(const std::vector<LinkContainer>& links);
    std::string GetAdsUrlsText() const { return ConvertToText(AdvertisementPartnersURLs); }
    std::string GetSupportUrlsText() const { return ConvertToText(AnalyticsAndSupportPartnersURLs); }

    template <class V>
    void Fields(V& v) {
        v("DevCheckServerURL", DevCheckServerURL);
        v("ProdCheckServerURL", ProdCheckServerURL);
        v("PrivacyPolicyURL", PrivacyPolicyURL);
        v("AdvertisementPartnersURLs", AdvertisementPartnersURLs);
        v("AnalyticsAndSupportPartnersURLs", AnalyticsAndSupportPartnersURLs);
        v("ExplanationText", ExplanationText);
        v("AdvertisementDescription", AdvertisementDescription);
        v("AnalyticsDescription", AnalyticsDescription);
        v("PrivacyPolicyDescription", PrivacyPolicyDescription);
    }
    void Validate(engine::json::AssetIssues& issues) const;
};

struct CountryAge {
    static constexpr std::string_view kTypeName = "Privacy.CountryAge";
    std::string CountryCode;
    int MinAge = 0;
    template <class V>
    void Fields(V& v) {
        v("CountryCode", CountryCode);
        v("MinAge", MinAge);
    }
};

struct AgeWord {
    static constexpr std::string_view kTypeName = "Privacy.AgeWord";
    int Age = 0;
    std::string Word;
    template <class V>
    void Fields(V& v) {
        v("Age", Age);
        v("Word", Word);
    }
};

class OfflineCountryLimitations {
  public:
    static constexpr std::string_view kTypeName = "Privacy.OfflineCountryLimitations";
    static constexpr std::string_view kAssetName = "framework/OfflineCountryLimitations";

    std::vector<CountryAge> CountyLimitations;
    std::vector<AgeWord> AgeWords;

    // The word of the first entry of that age; if none (or its word is empty), the first entry's word.
    std::string GetWordFromAge(int age) const;
    // The minimum age of the first entry for that country code, 0 when none.
    int GetMinAgeByRegion(std::string_view region) const;

    template <class V>
    void Fields(V& v) {
        v("CountyLimitations", CountyLimitations);
        v("AgeWords", AgeWords);
    }
};

// The consent check server's answer.
struct GdprResponse {
    static constexpr std::string_view kTypeName = "Privacy.GdprResponse";
    std::string dialogType;  // "none", "gdpr" or "ccpa"; empty when the answer had none
    int minAge = 0;
    std::string country;
    bool offline = false;

    // The answer the client makes when the server cannot be reached (or answers nothing usable).
    static GdprResponse OfflineAnswer() { return {"gdpr", 16, "none", true}; }

    template <class V>
    void Fields(V& v) {
        v("dialogType", dialogType);
        v("minAge", minAge);
        v("country", country);
        v("offline", offline);
    }
};

}  // namespace fw::privacy
