#include "FernholmApp/shell/FernholmApplication.h"
#include "FernholmApp/studio/loader/StudioLoader.h"

// Runs the application with its arguments and the studio loaded on demand.
int main(int argc, char** argv) {
    return fernholm::runApplication(argc, argv, fernholm::studioOnDemand());
}
