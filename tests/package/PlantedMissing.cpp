// The library the planted DLL imports, left out of its folder.

extern "C" __declspec(dllexport) int plantedMissing() {
    return 1;
}
