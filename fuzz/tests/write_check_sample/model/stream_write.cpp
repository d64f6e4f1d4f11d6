// A standard stream write: the source check must flag it.
#include <fstream>

void save(const char* path)
{
    std::ofstream out(path);
    out << "text";
}
