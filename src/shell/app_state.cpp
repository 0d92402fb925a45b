#include "shell/app_state.h"

#include <cstdlib>
#include <ctime>

RandomSeed::RandomSeed()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

AppState::AppState() : installDir(readRegistryString(kSettingsKey, "Path")) {}

AppState appState;
