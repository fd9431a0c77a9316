/*
 * Checks the configured URLs, prepares them for logs and link text, and looks up ages.
 * IsAllowedEndpoint rests on HostOf, and Validate applies it to the check-server URLs while using
 * a looser test for partner links. The lookups in OfflineCountryLimitations scan their lists in
 * order and fall back to a default when nothing matches.
 */
#include <fw/privacy/gdpr_settings.h>

#include <cctype>

namespace fw::privacy {

namespace {

std::string Lower(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // tolower is undefined for negative values other than EOF, and a plain char can be
        // negative for non-ASCII bytes.
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

// Host of an absolute http(s) URL, lower-cased, without port or brackets; empty when there is none.
std::string HostOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    std::string_view rest = url.substr(scheme + 3);
    // Cut to the authority first, so that an @ or a colon in the path or query is not taken for
    // part of the host. From me@LocalHost:8080/a this leaves me@LocalHost:8080, then
    // LocalHost:8080, and the result is localhost.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest = rest.substr(at + 1);
    }
    // A bracketed IPv6 host has colons of its own, so it is cut at the bracket: in [::1]:80 the ]
    // is at 4, and 3 characters from index 1 give ::1.
    if (rest.starts_with("[")) {
        return Lower(rest.substr(1, rest.find(']') - 1));
    }
    return Lower(rest.substr(0, rest.find(':')));
}

}  // namespace

bool IsAllowedEndpoint(std::string_view url) {
    // Eight characters are enough to hold the longer of the two prefixes.
    const std::string lower = Lower(url.substr(0, 8));
    if (lower.starts_with("https://")) {
        return !HostOf(url).empty();
    }
    if (lower.starts_with("http://")) {
        const std::string host = HostOf(url);
        // The whole host must match, so a name that merely begins with localhost is refused.
        return host == "127.0.0.1" || host == "localhost" || host == "::1";
    }
    return false;
}

// Drops the query, the fragment and any user info, so that these stay out of the log. With the
// authority me@localhost, at is 2 and the text resumes at hostStart + 3.
std::string EndpointForLog(std::string_view url) {
    std::string_view kept = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = kept.find("://");
    if (scheme == std::string_view::npos) {
        return std::string(kept);
    }
    const std::size_t hostStart = scheme + 3;
    const std::size_t pathStart = kept.find('/', hostStart);
    const std::string_view authority = kept.substr(
        hostStart, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - hostStart);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
        return std::string(kept);
    }
    return std::string(kept.substr(0, hostStart)) + std::string(kept.substr(hostStart + at + 1));
}

std::string GdprLinksSettings::ConvertToText(const std::vector<LinkContainer>& links) {
    std::string text;
    for (const LinkContainer& link : links) {
        text += "<link=\"" + link.Url + "\">" + link.Name + "</link> \n";
    }
    return text;
}

void GdprLinksSettings::Validate(engine::json::AssetIssues& issues) const {
    // An empty URL fails here, whereas the dev URL below may be left empty.
    if (!IsAllowedEndpoint(ProdCheckServerURL)) {
        issues.Add("ProdCheckServerURL", "must be an https URL (plain http only to this machine)");
    }
    if (!DevCheckServerURL.empty() && !IsAllowedEndpoint(DevCheckServerURL)) {
        issues.Add("DevCheckServerURL", "must be empty or an https URL (plain http only to this machine)");
    }
    // Partner links may use plain http to any host, unlike the endpoints above.
    auto checkLinks = [&](const std::vector<LinkContainer>& links, std::string_view member) {
        for (std::size_t i = 0; i < links.size(); ++i) {
            const std::string& url = links[i].Url;
            // The URL goes inside a rich-text tag, so it must not be able to close it.
            if (url.find_first_of("\"<>") != std::string::npos ||
                !(Lower(url).starts_with("https://") || Lower(url).starts_with("http://"))) {
                issues.Add(std::string(member) + "[" + std::to_string(i) + "].Url",
                           "must be an http or https URL without quotes or angle brackets");
            }
        }
    };
    checkLinks(AdvertisementPartnersURLs, "AdvertisementPartnersURLs");
    checkLinks(AnalyticsAndSupportPartnersURLs, "AnalyticsAndSupportPartnersURLs");
}

std::string OfflineCountryLimitations::GetWordFromAge(int age) const {
    for (const AgeWord& entry : AgeWords) {
        if (entry.Age == age) {
            if (!entry.Word.empty()) {
                return entry.Word;
            }
            // The first entry for the age settles it: if its word is empty, the list's first word
            // is used, as it is for an age not listed.
            break;
        }
    }
    return AgeWords.empty() ? std::string() : AgeWords.front().Word;
}

int OfflineCountryLimitations::GetMinAgeByRegion(std::string_view region) const {
    for (const CountryAge& entry : CountyLimitations) {
        if (entry.CountryCode == region) {
            return entry.MinAge;
        }
    }
    // 0 stands for a region without an entry; codes are compared exactly, case included.
    return 0;
}

}  // namespace fw::privacy
