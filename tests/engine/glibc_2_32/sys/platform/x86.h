/* The header as glibc 2.32 installed it, as far as a user sees: features asked through
   CPU_FEATURE_USABLE, no CPU_FEATURE_ACTIVE. */
#pragma once
#define CPU_FEATURE_USABLE(name) 0
