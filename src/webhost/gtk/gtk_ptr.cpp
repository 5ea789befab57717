#include "gtk_ptr.hpp"
