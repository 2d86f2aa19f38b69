#pragma once

// The look of the alarm panel's and the track bar's buttons.
inline constexpr char buttonStyleSheet[]
        = "QPushButton{background-color:lightblue}QPushButton{border:2px}"
          "QPushButton{border-radius:3px}";
