#include "format/MachineCodes.h"

const std::vector<std::string> &MachineTouchingCodes() {
    static const std::vector<std::string> codes = {
        "+2",  // starts a program
        "+8",  // loads a library and calls its function
        "+9D", // writes a stored object to a file
        "+9J", // reads a file into a stored object
        "+9K", // deletes files by mask
        "#",   // runs the QR code program over a file of the start folder
        "+9C", // reads a server file through the workstation's connection
        "+X",  // reads the dictionary through the workstation's connection
    };
    return codes;
}
