/*
 * Keeps one process-wide map from resource number to dialog template and answers lookups against
 * it. Only pointers are stored, so a registered template must outlive every later lookup.
 */
#include "platform/dialog/dialogresources.h"

#include "platform/core/debugout.h"

#include <cstdint>
#include <map>

namespace {

std::map<int, const dialogTemplate*>& dialogResources()
{
    // Built on the first call, so static initialisers in other files can register templates in
    // whatever order they run.
    static std::map<int, const dialogTemplate*> resources;
    return resources;
}

const dialogTemplate* findDialog(HINSTANCE instance, LPCSTR name)
{
    // A numbered resource's name is the number itself cast to a pointer, so it is compared and
    // never dereferenced.
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id > 0xFFFF) // only numbered resources of the program's own module
        return nullptr;
    const auto found = dialogResources().find(static_cast<int>(id));
    return found == dialogResources().end() ? nullptr : found->second;
}

} // namespace

const dialogTemplate* dialogToRun(HINSTANCE instance, LPCSTR name, DLGPROC procedure,
                                  bool oneRunning)
{
    const dialogTemplate* source = findDialog(instance, name);
    if (!source || !procedure || oneRunning) {
        setLastErrorText(!source ? "The specified resource name cannot be found in the image file."
                                 : "no dialog procedure, or a dialog is already running");
        return nullptr;
    }
    return source;
}

void registerDialogResource(int id, const dialogTemplate& dialog)
{
    // Registering a number again replaces its earlier template.
    dialogResources()[id] = &dialog;
}
