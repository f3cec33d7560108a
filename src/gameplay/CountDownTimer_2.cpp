/*
 * Counts CurrentTime down through Countdown::Tick and asks for a restart on every frame at or
 * below zero, not just the first.
 */
#include "gameplay/CountDownTimer_2.h"

#include "gameplay/Countdown.h"

void CountDownTimer_2::Update()
{
    if (Countdown::Tick(CurrentTime, countDownText.Get()))
        change.Restart();
}

void CountDownTimer_2::DeclareFields(FieldList<CountDownTimer_2>& fields)
{
    fields.Add("CurrentTime", &CountDownTimer_2::CurrentTime)
        .Add("StartingTime", &CountDownTimer_2::StartingTime)
        .Add("Enemy", &CountDownTimer_2::Enemy)
        .Add("countDownText", &CountDownTimer_2::countDownText);
}
