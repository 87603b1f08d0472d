// The questions asked before the document is dropped or the program ends.
// A flow that would lose unsaved changes asks confirmDiscardChanges first;
// when a question is queued the flow stops, and the question's buttons hold
// a continuation that repeats the flow from its start once the user lets it
// go on. skipConfirmOnce is the one-shot pass those buttons set so that the
// repeated flow's own question passes at once.
//
// Prompt texts are English and translated when drawn; a formatted message is
// formatted from the translated format. User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "app/state/status_prompts.h"

struct AppServices;
struct AppState;
struct Document;
struct WindowRequests;

// True when the caller may go ahead now (nothing unsaved, or the one-shot
// pass was set; the pass is spent either way and the continuation dropped).
// Otherwise queues the "discard" question holding the continuation and
// returns false. With a file open it asks "Save changes to %s?" (the project
// file's name with its extension, else the document name) with "Save",
// "Don't save" and "Cancel", "Save" being the default and "Cancel" Escape's
// choice; "Save" goes on only when services.saveDocument saved. With nothing
// open it asks "Discard the unsaved changes?" with "Discard" and "Cancel",
// "Cancel" being both. A question already queued is not queued again.
bool confirmDiscardChanges(const Document& document, PromptQueue& prompts, WindowRequests& requests,
                           AppServices& services, std::function<void()> continuation);

// Called for each close request of the window and by the Quit command. Asks
// in turn the quit interceptor (a tool window's own unsaved work), a running
// export, a running batch and, after cancelling a modal load and finishing
// the pending processing, the unsaved changes. Sets quitRequested and
// returns true when nothing stands in the way; otherwise a question is queued
// whose answer runs the whole check again. "Quit" on the export or batch
// question only agrees to stop it: the repeated check passes it, and it is
// stopped when the quit goes ahead, so a later Cancel leaves it running.
bool confirmQuitWhileBusy(AppState& state);

// The words of one busy question: its prompt id, title, message and the
// label of the button that keeps the work running (English, translated when
// drawn).
struct BusyQuestion {
    std::string id;
    std::string title;
    std::string message;
    std::string keepLabel;
};

// Queues the busy question: "Quit" puts `requests.skipConfirmOnce` back to
// `rememberedSkip` and runs `goOn` (the check again, past this question);
// the keep button does nothing and is the default and Escape's choice. The
// question stands while `busy` answers true; when the work ends first, it
// goes, `skipConfirmOnce` is put back and `checkAgain` runs (the check again,
// which asks the next question or quits).
void askQuitWhileBusy(PromptQueue& prompts, WindowRequests& requests, bool rememberedSkip, const BusyQuestion& question,
                      std::function<void()> goOn, std::function<bool()> busy = {},
                      std::function<void()> checkAgain = {});
