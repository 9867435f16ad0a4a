/*
 * Builds the fixed rules page that model and page tests start from, and trims categories from a
 * copy of it. The page is four categories of types, a personal allowlist and blocklist, and an
 * organisation policy with its own lists and required types.
 */
#include "app/support/SampleRules.h"

namespace fernholm::test {

RedactionPage sampleRules() {
    RedactionPage page;
    // The three types the policy requires below are the only ones whose last flag is true. The
    // third field takes four distinct values across the page: model, rules, checksum and none.
    page.categories = {
        RedactionCategory{"identity",
                          "Identity",
                          {RedactionType{"PERSON", "Person name", "model", true, false},
                           RedactionType{"DATE_OF_BIRTH", "Date of birth", "rules", false, false},
                           RedactionType{"PL_PESEL", "PESEL number", "checksum", true, true},
                           RedactionType{"PASSPORT_NUMBER", "Passport number", "none", false, false}}},
        RedactionCategory{"contact",
                          "Contact details",
                          {RedactionType{"EMAIL_ADDRESS", "Email address", "rules", true, false},
                           RedactionType{"PHONE_NUMBER", "Phone number", "rules", true, false}}},
        RedactionCategory{"secrets",
                          "Secrets",
                          {RedactionType{"PRIVATE_KEY", "Private key", "rules", true, true},
                           RedactionType{"PASSWORD", "Password", "model", true, true}}},
        RedactionCategory{"financial",
                          "Financial",
                          {RedactionType{"IBAN", "IBAN", "rules", false, false},
                           RedactionType{"PAYMENT_CARD", "Payment card", "rules", false, false}}},
    };
    page.allowlist = {"Northwind Traders"};
    page.blocklist = {BlocklistEntry{"Project Heron", "project_name"}};
    OrganisationPolicy policy;
    // Each key here must match a type key above for the requirement to land on a shown type.
    policy.requiredTypes = {"PL_PESEL", "PRIVATE_KEY", "PASSWORD"};
    policy.allowlist = {"Contoso"};
    policy.blocklist = {BlocklistEntry{"Falcon", "codename"}};
    page.organisation = policy;
    return page;
}

RedactionPage withoutCategories(RedactionPage page, const QStringList& keys) {
    // Order is kept and keys that name no category are ignored. For example,
    // withoutCategories(sampleRules(), {"secrets"}) leaves identity, contact and financial; the
    // caller's page is untouched because it is taken by value.
    page.categories.removeIf([&keys](const RedactionCategory& category) { return keys.contains(category.key); });
    return page;
}

} // namespace fernholm::test
