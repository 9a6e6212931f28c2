#pragma once

// The application's undo history and the commands that use it.

class EditHistory;

// The one history, alive from the start sequence (once the page manager exists) to the end.
EditHistory& History();
void StartEditHistory();
void EndEditHistory();

// Record > Undo (Ctrl+Z) and Record > Redo (Ctrl+Shift+Z).
void UndoCommand();
void RedoCommand();
