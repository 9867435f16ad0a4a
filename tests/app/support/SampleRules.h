#pragma once

#include "FernholmKit/control/RedactionModels.h"

#include <QStringList>

namespace fernholm::test {

// What a user sees on this computer: real catalogue keys (so that Polish names show), a type the
// organisation requires, one of each source and a category the user cannot change at all.
RedactionPage sampleRules();

// `page` without the categories whose keys are named.
RedactionPage withoutCategories(RedactionPage page, const QStringList& keys);

} // namespace fernholm::test
