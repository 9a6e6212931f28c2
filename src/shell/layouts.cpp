/*
 * Constant cell trees that the main frame and a notebook page are built from. Each is an outer
 * side-by-side cell that carries a window procedure and points by address to one inner control
 * cell, so the inner cells must live as long as the outer ones; static storage sees to that.
 */
#include "shell/layouts.h"

#include "pm/pm.h"
#include "resources/command_ids.h"
#include "shell/mainwindow.h"
#include "shell/pagewindow.h"

namespace {

constexpr CellDef kNotebook = {CELL_WINDOW, WC_NOTEBOOK,
                               "",          WS_VISIBLE | BKS_MAJORTABTOP | BKS_TABBEDDIALOG,
                               1004,        nullptr,
                               nullptr,     nullptr,
                               nullptr,     0};

// Single selection keeps at most one record selected, which the commands working on a page's
// SelectedRecord() count on.
constexpr CellDef kContainer = {
    CELL_WINDOW, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 1009, nullptr, nullptr,
    nullptr,     nullptr,      0};

} // namespace

// Inner cells with a single child: the child fills the frame and no split bar shows.
const CellDef MainLayout = {CELL_SIDEBYSIDE,
                            nullptr,
                            "Corvane1.5",
                            FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                                FCF_MAXBUTTON | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE,
                            IDR_MAIN,
                            &kNotebook,
                            nullptr,
                            nullptr,
                            MainWindowProc,
                            0};

const CellDef PageLayout = {CELL_SIDEBYSIDE, nullptr, "Notebook page", 0, 100, &kContainer,
                            nullptr,         nullptr, PageWindowProc,  0};
