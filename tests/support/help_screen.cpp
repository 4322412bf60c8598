/*
 * Holds the expected help screen, one string for each screen line, with blank lines as empty
 * strings. The header fixes the array's size: a missing string would leave a null pointer at the
 * end, and an extra one would not compile.
 */
#include "support/help_screen.h"

const char* const kHelpScreen[kHelpScreenLines] = {
    "Sample Door Command Line Parameters",
    "",
    "",
    "/A             {Force ANSI Graphics Local Only}",
    "/R             {Force RIP Graphics  Local Only}",
    "/M             {Force MAX Graphics  Local Only}",
    "/B<Lockedbaud> {Set the Locked BaudRate}",
    "/C<comport>    {Set the ComPort}",
    "/I<irq>        {Set the IRQ}",
    "/F             {Set Comm Routines to Fossil}",
    "/D<BBSType>    {Taken From DROPFILE.INI Headers}",
    "/L             {Set to Local Login - Will Use DropFile if Found}",
    "/N<Node>       {Set the Node Number}",
    "/P<DropFile>   {Set the DropFile Path}",
    "/K<CTLFile>    {Set the Control File}",
    "/?             {Show this Screen}",
};
