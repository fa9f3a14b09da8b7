// A DLL that needs another one, planted in a folder without it: the import check must refuse it.

extern "C" __declspec(dllimport) int plantedMissing();

extern "C" __declspec(dllexport) int plantedImport() {
    return plantedMissing() + 1;
}
