// The dialogue: draw, ask, compute and show, chime, choose; restart or finish.
#pragma once
